# A throwaway PostgreSQL server for the database tests, sourced by scripts/test.sh:
# start_test_postgresql makes a fresh cluster in a temporary folder, owned by an
# unprivileged user (nobody when run as root: the server refuses to run as root), starts
# it on a free loopback port with a random password, and exports MEID_TEST_POSTGRESQL
# (host:port), MEID_TEST_POSTGRESQL_USER and MEID_TEST_POSTGRESQL_PASSWORD for the tests.
# stop_test_postgresql stops it and removes the folder; the caller runs it on every exit.
# A test that takes its own server away meanwhile halts it (halt_test_postgresql) and
# starts it again on its port (restart_test_postgresql), each given the server's folder.

pg_dir=""
pg_bin=""

# Runs a PostgreSQL program as the cluster's owner, from a folder it may enter.
pg_as_owner() {
    if [ "$(id -u)" -eq 0 ]; then
        (cd / && runuser -u nobody -- "$@")
    else
        (cd / && "$@")
    fi
}

find_postgresql() {
    pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -x "$pg_bin/pg_ctl" ] || { echo "PostgreSQL server programs not found" >&2; return 1; }
}

# Starts the server of the folder pg_dir on a loopback port. The cluster is thrown away, so
# it makes nothing durable against a failure of the machine itself (no fsync, no full-page
# writes); every commit still reaches the system before it returns, so a server stopped at
# once (halt_test_postgresql) keeps it.
run_postgresql() {
    pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/server.log" -w -t 60 \
        -o "-c listen_addresses=127.0.0.1 -p $1 -c unix_socket_directories=$pg_dir -c fsync=off -c full_page_writes=off" \
        start >/dev/null
}

start_test_postgresql() {
    find_postgresql || return 1
    pg_dir=$(mktemp -d /tmp/meid-test-postgresql.XXXXXX)
    local password
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    printf '%s\n' "$password" >"$pg_dir/pwfile"
    mkdir "$pg_dir/data"
    [ "$(id -u)" -ne 0 ] || chown -R nobody "$pg_dir"
    pg_as_owner "$pg_bin/initdb" -D "$pg_dir/data" -U meid --pwfile="$pg_dir/pwfile" \
        --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$pg_dir/initdb.log" 2>&1 ||
        { cat "$pg_dir/initdb.log" >&2; return 1; }
    rm -f "$pg_dir/pwfile"
    # A port nobody listens on; a race with another program taking it meanwhile makes the
    # start fail, and the next port is tried.
    local port tries
    port=$((20000 + RANDOM % 30000))
    for tries in 1 2 3 4 5 6 7 8 9 10; do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && run_postgresql "$port"; then
            echo "$port" >"$pg_dir/port"
            export MEID_TEST_POSTGRESQL="127.0.0.1:$port"
            export MEID_TEST_POSTGRESQL_USER=meid
            export MEID_TEST_POSTGRESQL_PASSWORD="$password"
            export MEID_TEST_REQUIRE_POSTGRESQL=1
            echo "Test PostgreSQL server on 127.0.0.1:$port"
            return 0
        fi
        port=$((port + 1))
    done
    cat "$pg_dir/server.log" >&2 2>/dev/null || true
    echo "The test PostgreSQL server did not start" >&2
    return 1
}

stop_test_postgresql() {
    [ -n "$pg_dir" ] || return 0
    if [ -f "$pg_dir/data/postmaster.pid" ]; then
        pg_as_owner "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$pg_dir"
    pg_dir=""
}

# The server of the folder $1 stops at once, as a server whose machine fails; its data stays.
halt_test_postgresql() {
    find_postgresql || return 1
    pg_as_owner "$pg_bin/pg_ctl" -D "$1/data" -m immediate -w stop >/dev/null
}

# The server of the folder $1 starts again on the port it had.
restart_test_postgresql() {
    find_postgresql || return 1
    local pg_dir=$1
    run_postgresql "$(cat "$pg_dir/port")"
}
