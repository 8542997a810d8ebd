#!/bin/bash
# The bash completion of meltrix-cli: it parses, and completes commands, options and values.
set -u
file=$1
bash -n "$file" || exit 1
# shellcheck source=/dev/null
. "$file"
failures=0
expect() {
    local wanted=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _meltrix_cli
    local got="${COMPREPLY[*]}"
    if [ "$got" != "$wanted" ]; then
        echo "completing '$*': '$got', not '$wanted'"
        failures=$((failures + 1))
    fi
}
expect "status stop" meltrix-cli st
expect "status" meltrix-cli --port 3 stat
expect "xlsx" meltrix-cli convert in.csv --format x
expect "--json" meltrix-cli ports --j
expect "now" meltrix-cli program --start n
expect "metric" meltrix-cli program --unit m
expect "verify" meltrix-cli archive v
[ "$(complete -p meltrix-cli)" = "complete -F _meltrix_cli meltrix-cli" ] || { echo "not registered"; failures=$((failures + 1)); }
[ $failures -eq 0 ] && echo "completion answers as expected"
exit $failures
