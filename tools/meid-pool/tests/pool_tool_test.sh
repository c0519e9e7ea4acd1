#!/bin/sh
# The pool tool on a fresh SQLite file, or on the test PostgreSQL server with a product of
# its own: allocates a block with its progress lines (and, on SQLite, on a terminal with
# its bar), shows the pool by status, marks one MEID produced, returns it, lists records,
# and refuses what it must. Exit 77 (skipped) when no PostgreSQL server is named, unless
# MEID_TEST_REQUIRE_POSTGRESQL is 1.
set -eu
tool=$1
backend=$2
dir=$(mktemp -d /tmp/meid-pool-tool.XXXXXX)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*" >&2; cat "$dir/out" "$dir/err" >&2 2>/dev/null || true; exit 1; }

product="Tool_$$"
if [ "$backend" = sqlite ]; then
    set -- --server "sqlite:$dir/line.db"
else
    if [ -z "${MEID_TEST_POSTGRESQL:-}" ]; then
        [ "${MEID_TEST_REQUIRE_POSTGRESQL:-}" = 1 ] && { echo "the test PostgreSQL server is missing" >&2; exit 1; }
        exit 77
    fi
    printf '%s\n' "$MEID_TEST_POSTGRESQL_PASSWORD" >"$dir/password"
    # A database of the test's own: MEIDs are one handset's across every product of a
    # database, so the blocks of an earlier run would overlap this one's.
    psql_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)/psql
    [ -x "$psql_bin" ] || psql_bin=psql
    database="meid_tool_$$"
    sql() {
        PGPASSWORD=$MEID_TEST_POSTGRESQL_PASSWORD "$psql_bin" -qAt -h "${MEID_TEST_POSTGRESQL%:*}" \
            -p "${MEID_TEST_POSTGRESQL##*:}" -U "$MEID_TEST_POSTGRESQL_USER" -d postgres -c "$1" >/dev/null
    }
    sql "CREATE DATABASE $database" || fail "creating the test's database"
    trap 'sql "DROP DATABASE IF EXISTS $database WITH (FORCE)" || true; rm -rf "$dir"' EXIT
    set -- --server "postgresql:$MEID_TEST_POSTGRESQL" --database "$database" --user "$MEID_TEST_POSTGRESQL_USER" \
        --password-file "$dir/password"
fi
pool() { "$tool" "$@" >"$dir/out" 2>"$dir/err"; }

pool allocate "$@" --product "$product" --wo W1 A1000000000000 A1000000000FFF || fail "allocate"
grep -q "^allocated 4096 of 4096 MEIDs$" "$dir/out" || fail "the closing progress line"
grep -q "^Allocated 4096 MEIDs A10000000000004 .. A1000000000FFF7 to product $product, work order W1$" "$dir/out" ||
    fail "the allocation's line"
[ ! -s "$dir/err" ] || fail "boxes of the allocation"

# On a terminal the progress is a bar redrawn in place (script gives the tool one).
if [ "$backend" = sqlite ] && command -v script >/dev/null; then
    script -qec "'$tool' allocate --server 'sqlite:$dir/line.db' --product Bar --wo W1 A2000000000000 A2000000004E1F" \
        "$dir/typescript" >/dev/null 2>&1 || fail "allocate on a terminal"
    tr '\r' '\n' <"$dir/typescript" | grep -q '^\[########################################\] 100%  20000/20000' ||
        fail "the progress bar"
fi

pool produce "$@" --product "$product" A1000000000001 || fail "produce"
pool show "$@" --product "$product" || fail "show"
grep -Eq "^  free +4095$" "$dir/out" || fail "free count"
grep -Eq "^  produced +1$" "$dir/out" || fail "produced count"
grep -Eq "^  total +4096$" "$dir/out" || fail "total"
grep -Eq "^  W1 +$product +A10000000000004 .. A1000000000FFF7 +4096 " "$dir/out" || fail "the block"

pool list "$@" pool --product "$product" --status 2 || fail "list pool"
grep -q "^  A10000000000012 *2 " "$dir/out" || fail "the produced MEID listed"
grep -q "^1 records$" "$dir/out" || fail "the count of the list"
pool rework "$@" --product "$product" A10000000000012 || fail "rework"
pool list "$@" pool --product "$product" --status 2 || fail "list after rework"
grep -q "^0 records$" "$dir/out" || fail "nothing produced after rework"
pool list "$@" blocks --product "$product" --wo "W1' OR '1'='1" || fail "list with a quote"
grep -q "^0 records$" "$dir/out" || fail "a quote in a value matches nothing"

# Refusals: the overlap, an MEID with a wrong check digit, a foreign MEID, a wrong line.
if pool allocate "$@" --product "$product" --wo W2 A1000000000800 A1000000001000; then fail "overlap accepted"; fi
grep -q "有一部分MEID号已经分配过了" "$dir/err" || fail "the overlap box"
if pool produce "$@" --product "$product" A10000000000013; then fail "wrong check digit accepted"; fi
if pool produce "$@" --product "$product" B1000000000001; then fail "foreign MEID accepted"; fi
grep -q "is not in the pool" "$dir/err" || fail "the foreign MEID's reason"
# Text after a port reaches no connection string, in either form of a PostgreSQL server.
for server in 'postgresql:[127.0.0.1]:5432;Debug=1' 'postgresql:127.0.0.1:5432;Debug=1' 'postgresql:[::1]}x'; do
    if pool show --server "$server" --product "$product"; then fail "the server $server accepted"; fi
    grep -q "The port of the ServerName setting must be a number from 1 to 65535" "$dir/err" || fail "the port's box"
done
status=0; pool show "$@" --product "$product" --wo W1 || status=$?
[ "$status" = 2 ] || fail "an unknown option gives 2"
pool allocate --help || fail "help"
grep -q "usage: meid-pool allocate" "$dir/out" || fail "the help text"

# An MEID is one handset's across products: another product's block, or its lower-case
# twin, is refused.
if pool allocate "$@" --product "Other$$" --wo W9 A1000000000800 A1000000000900; then fail "another product's overlap"; fi
grep -q "有一部分MEID号已经分配过了" "$dir/err" || fail "the overlap box for another product"
if pool allocate "$@" --product "Other$$" --wo W9 a1000000000800 a1000000000900; then fail "a lower-case twin"; fi

# Interrupted, an allocation ends after its step with the block recorded as far as it came;
# the same command completes it, and withdraw takes back a block none of whose MEIDs is used.
"$tool" allocate "$@" --product "$product" --wo W5 A5000000000000 A500000001FFFF >"$dir/out" 2>"$dir/err" &
allocating=$!
for _ in $(seq 1 200); do
    grep -q "^allocated [1-9]" "$dir/out" 2>/dev/null && break
    sleep 0.05
done
kill -INT "$allocating"
status=0; wait "$allocating" || status=$?
[ "$status" = 130 ] || fail "an interrupted allocation exits 130, not $status"
grep -Eq "^meid-pool: interrupted: [0-9]+ of the 131072 MEIDs of the block A5000000000000. .. A500000001FFFF. are in the pool of $product" "$dir/err" ||
    fail "the interrupted allocation's report"
reached=$(sed -n 's/^meid-pool: interrupted: \([0-9]*\) of .*/\1/p' "$dir/err")
[ "$reached" -lt 131072 ] || fail "the allocation was not interrupted"
pool list "$@" blocks --product "$product" --wo W5 || fail "list the partial block"
grep -Eq "^  W5 +$product +A5000000000000. \.\. A5000000[0-9A-F]{7} +$reached " "$dir/out" || fail "the partial block's record"
pool list "$@" pool --product "$product" --limit 0 || fail "count the pool"
grep -q "^$((4096 + reached)) records" "$dir/out" || fail "the pool holds exactly the recorded part"
pool allocate "$@" --product "$product" --wo W5 A5000000000000 A500000001FFFF || fail "completing the block"
pool list "$@" blocks --product "$product" --wo W5 || fail "list the completed block"
grep -Eq "^  W5 +$product +A5000000000000. \.\. A500000001FFFF. +131072 " "$dir/out" || fail "the completed block's record"
pool produce "$@" --product "$product" A5000000000010 || fail "produce in the block"
if pool withdraw "$@" --product "$product" --wo W5 A5000000000000; then fail "a used block withdrawn"; fi
grep -q "are taken or produced already" "$dir/err" || fail "the reason a block stays"
pool rework "$@" --product "$product" A5000000000010 || fail "rework in the block"
pool withdraw "$@" --product "$product" --wo W5 A5000000000000 || fail "withdraw"
pool list "$@" pool --product "$product" --limit 0 || fail "count the pool after withdraw"
grep -q "^4096 records" "$dir/out" || fail "the withdrawn block's MEIDs are gone"
pool list "$@" blocks --product "$product" --wo W5 || fail "list blocks after withdraw"
grep -q "^0 records" "$dir/out" || fail "the withdrawn block's record is gone"
# An SQLite data source of the ODBC configuration reaches the file it names; one that
# names no file, or a file that is not there, lands on a temporary or empty database and is
# refused. (The SQLite driver keeps what it read of a data source until the process ends,
# which a leak check would report.)
if [ "$backend" = sqlite ]; then
    cat >"$dir/odbc.ini" <<INI
[LineFile]
Driver = SQLite3
Database = $dir/line.db
[LineNoFile]
Driver = SQLite3
[LineMissing]
Driver = SQLite3
Database = $dir/missing.db
INI
    dsn() { ODBCINI="$dir/odbc.ini" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" "$tool" "$@" >"$dir/out" 2>"$dir/err"; }
    dsn allocate --server odbc:LineFile --product "$product" --wo W6 A6000000000000 A600000000000F ||
        fail "allocate through an SQLite data source"
    pool list "$@" pool --product "$product" --wo W6 --limit 0 || fail "list the data source's block"
    pool list "$@" blocks --product "$product" --wo W6 || fail "list the data source's block record"
    grep -q "^1 records$" "$dir/out" || fail "the data source's block is in the file it names"
    for name in LineNoFile LineMissing; do
        if dsn show --server "odbc:$name" --product "$product"; then fail "the data source $name accepted"; fi
    done
    grep -q "opened an empty SQLite database $dir/missing.db" "$dir/err" || fail "the empty database's box"
    dsn show --server odbc:LineNoFile --product "$product" || true
    grep -q "opened a temporary SQLite database" "$dir/err" || fail "the temporary database's box"
fi
echo "meid-pool on $backend: ok"
