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
# A produced MEID may be in a handset: returned only with the handset named erased, after
# a row in the rework log; a free one is not returned again.
if pool rework "$@" --product "$product" A10000000000012; then fail "rework of a produced MEID without the handset"; fi
grep -q "a handset may hold it" "$dir/err" || fail "the reason a produced MEID is kept"
pool list "$@" pool --product "$product" --status 2 || fail "list after the refused rework"
grep -q "^1 records$" "$dir/out" || fail "the refused rework changed the pool"
pool rework "$@" --product "$product" --handset-erased "SN'1" --reason "board replaced" a10000000000012 ||
    fail "rework"
pool list "$@" pool --product "$product" --status 2 || fail "list after rework"
grep -q "^0 records$" "$dir/out" || fail "nothing produced after rework"
status=0; pool rework "$@" --product "$product" A10000000000012 || status=$?
[ "$status" = 1 ] || fail "rework of a free MEID gives 1"
grep -q "is already free" "$dir/err" || fail "the free MEID's reason"
# Runs a statement on the test's database and prints its rows; fails on SQLite
# without its command-line tool.
sql() {
    if [ "$backend" = sqlite ]; then
        command -v sqlite3 >/dev/null || return 3
        sqlite3 "$dir/line.db" "$1"
    else
        PGPASSWORD=$MEID_TEST_POSTGRESQL_PASSWORD psql -Atq -h "${MEID_TEST_POSTGRESQL%:*}" \
            -p "${MEID_TEST_POSTGRESQL##*:}" -U "$MEID_TEST_POSTGRESQL_USER" -d "$database" -c "$1"
    fi
}
have_sql=1; sql "SELECT 1" >/dev/null || have_sql=0
log="SELECT L_MEID || '|' || L_Status || '|' || L_SN || '|' || L_Reason FROM \"ReworkLog\" WHERE L_Project = '$product'"
[ "$have_sql" = 0 ] || [ "$(sql "$log")" = "A10000000000012|2|SN'1|board replaced" ] || fail "the rework log"

# A scanned MEID in no pool, reserved for a handset: only with that handset named erased.
[ "$have_sql" = 0 ] || sql "INSERT INTO \"MEIDReserve\" (S_MEID, S_SN, S_Project) VALUES ('B10000000000011', 'SN7', \
    '$product')" || fail "the reservation"
if pool rework "$@" --product "$product" B1000000000001; then fail "rework of a scanned MEID without the handset"; fi
grep -q "is not in the pool of $product; a scanned MEID" "$dir/err" || fail "the scanned MEID's reason"
if [ "$have_sql" = 1 ]; then
    if pool rework "$@" --product "$product" --handset-erased SN8 B1000000000001; then fail "another handset erased"; fi
    grep -q "reserved for or held by another handset than SN8" "$dir/err" || fail "the reservation's reason"
    grep -q "SN为SN7的手机中" "$dir/err" || fail "the box naming the reserved handset"
fi
pool rework "$@" --product "$product" --handset-erased SN7 B1000000000001 || fail "rework of a scanned MEID"
[ "$have_sql" = 0 ] || [ "$(sql "SELECT COUNT(*) FROM \"MEIDReserve\"")" = 0 ] || fail "the reservation stays"

# An MEID another product recorded is that product's handset's: no rework frees it here.
pool produce "$@" --product "$product" A1000000000002 || fail "produce the second"
second=$(sed -n 's/^MEID \([0-9A-F]*\) of .* is produced$/\1/p' "$dir/out")
pool allocate "$@" --product "Other_$$" --wo W9 C1000000000000 C1000000000001 || fail "the other product's pool"
if [ "$have_sql" = 1 ]; then
    sql "INSERT INTO \"Project_Other_$$\" (M_SN, M_IMEIMEID) VALUES ('SN9', '$second')" || fail "the other record"
    if pool rework "$@" --product "$product" --handset-erased SN1 "$second"; then fail "another product's MEID freed"; fi
    grep -q "of $product or of another product: it stays as it is" "$dir/err" || fail "the other product's reason"
    pool list "$@" pool --product "$product" --status 2 || fail "list after the refusal"
    grep -q "^1 records$" "$dir/out" || fail "the refused rework changed the pool"
    sql "DELETE FROM \"Project_Other_$$\"" || fail "removing the other record"
fi
pool rework "$@" --product "$product" --handset-erased SN1 "$second" || fail "rework of the second"

# A block typed in lower case enters the pool in upper case and overlaps its upper-case
# twin.
pool allocate "$@" --product "$product" --wo W3 a3000000000000 a3000000000003 || fail "allocate in lower case"
grep -q "^Allocated 4 MEIDs A30000000000000 .. " "$dir/out" || fail "the lower-case block in upper case"
if pool allocate "$@" --product "$product" --wo W4 A3000000000000 A3000000000003; then fail "twin accepted"; fi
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

# Manners: the version, an unknown option, an unknown product in the tool's own words, the
# English reason before the library's Chinese box on an English terminal.
pool --version || fail "--version"
grep -Eq "^meid-pool [0-9]+\.[0-9]+$" "$dir/out" || fail "the version line"
status=0; pool show "$@" --product "$product" --foo || status=$?
[ "$status" = 2 ] && grep -q "^meid-pool: unknown option --foo " "$dir/err" || fail "the unknown option's line"
for what in "show" "list pool" "list production"; do
    # shellcheck disable=SC2086
    if pool $what "$@" --product NOPE; then fail "$what of an unknown product succeeded"; fi
    grep -Eq "^meid-pool: no (pool|production records) for product NOPE$" "$dir/err" || fail "$what of an unknown product"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$what of an unknown product shows the library's error"
done
if LANG=en_US.UTF-8 pool allocate "$@" --product "$product" --wo W2 A1000000000800 A1000000001000; then fail "overlap"; fi
[ "$(head -n 1 "$dir/err")" = "meid-pool: some of the MEIDs are in the pool already" ] || fail "English first"
if LANG=zh_CN.UTF-8 pool allocate "$@" --product "$product" --wo W2 A1000000000800 A1000000001000; then fail "overlap"; fi
head -n 1 "$dir/err" | grep -q "有一部分MEID号已经分配过了" || fail "Chinese first on a Chinese terminal"

# Lists: column headings, at most --limit records (the database returns one more to tell
# that more match), work orders newest first.
pool list "$@" pool --product "$product" --limit 3 || fail "list pool --limit 3"
grep -Eq "^  MEID +Status +Product +Allocated +Produced$" "$dir/out" || fail "the pool's headings"
[ "$(grep -c '^  A1' "$dir/out")" -eq 3 ] || fail "three pool rows"
grep -q "^3 records shown; more match (--limit shows more)$" "$dir/out" || fail "the limited list's count"
pool workorder add "$@" --wo "WO'1" --product "$product" --model M1 --count 500 || fail "workorder add"
grep -q "^Work order WO'1 of product $product added: 500 handsets, model M1$" "$dir/out" || fail "the work order's line"
if pool workorder add "$@" --wo "WO'1" --product "$product"; then fail "a work order added twice"; fi
grep -q "the work order WO'1 exists already" "$dir/err" || fail "the second work order's reason"
if pool workorder add "$@" --wo WO345678901 --product "$product"; then fail "a work order of 11 characters"; fi
sleep 1
pool workorder add "$@" --wo WO2 --product "$product" || fail "a second work order"
pool list "$@" workorders || fail "list workorders"
grep -Eq "^  Work order +Model +Product +Made/Total +Created$" "$dir/out" || fail "the work orders' headings"
[ "$(grep -E '^  WO' "$dir/out" | awk '{print $1}' | tr '\n' ' ')" = "WO2 WO'1 " ] || fail "work orders newest first"
grep -Eq "^  WO'1 +M1 +$product +0/500 +20[0-9]{2}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$" "$dir/out" ||
    fail "the work order's record"

# An MEID is one handset's across products: another product's block, or its lower-case
# twin, is refused.
if pool allocate "$@" --product "Other$$" --wo W9 A1000000000800 A1000000000900; then fail "another product's overlap"; fi
grep -q "有一部分MEID号已经分配过了" "$dir/err" || fail "the overlap box for another product"
if pool allocate "$@" --product "Other$$" --wo W9 a1000000000800 a1000000000900; then fail "a lower-case twin"; fi

# Interrupted, an allocation ends after its step with the block recorded as far as it came;
# the same command completes it, and withdraw takes back a block none of whose MEIDs is used.
pool show "$@" --product "$product" || fail "count the pool before"
before=$(sed -n 's/^  total *//p' "$dir/out")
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
pool show "$@" --product "$product" || fail "count the pool"
grep -Eq "^  total +$((before + reached))$" "$dir/out" || fail "the pool holds exactly the recorded part"
pool allocate "$@" --product "$product" --wo W5 A5000000000000 A500000001FFFF || fail "completing the block"
pool list "$@" blocks --product "$product" --wo W5 || fail "list the completed block"
grep -Eq "^  W5 +$product +A5000000000000. \.\. A500000001FFFF. +131072 " "$dir/out" || fail "the completed block's record"
pool produce "$@" --product "$product" A5000000000010 || fail "produce in the block"
if pool withdraw "$@" --product "$product" --wo W5 A5000000000000; then fail "a used block withdrawn"; fi
grep -q "are taken or produced already" "$dir/err" || fail "the reason a block stays"
pool rework "$@" --product "$product" --handset-erased ERASED1 A5000000000010 || fail "rework in the block"
pool withdraw "$@" --product "$product" --wo W5 A5000000000000 || fail "withdraw"
pool show "$@" --product "$product" || fail "count the pool after withdraw"
grep -Eq "^  total +$before$" "$dir/out" || fail "the withdrawn block's MEIDs are gone"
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
    pool list "$@" pool --product "$product" --wo W6 --limit 100 || fail "list the data source's block"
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
