# bash completion for meltrix-cli: commands, their options and the values those take.

_meltrix_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null 2>&1; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi

    local commands="ports status download set-clock program stop convert report archive"
    local common="--port --timeout --ignore-dsr --no-archive --verbose --help --version"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        case " $commands " in
        *" ${words[i]} "*)
            command=${words[i]}
            break
            ;;
        esac
    done

    case $prev in
    --port)
        local ports
        ports=$(compgen -G '/dev/ttyUSB*'; compgen -G '/dev/ttyACM*'; compgen -G '/dev/serial/by-id/*')
        COMPREPLY=($(compgen -W "$(seq 1 16) $ports" -- "$cur"))
        return
        ;;
    --format)
        COMPREPLY=($(compgen -W "data spreadsheet csv xlsx" -- "$cur"))
        return
        ;;
    --start)
        COMPREPLY=($(compgen -W "now live key alarm at" -- "$cur"))
        return
        ;;
    --unit)
        COMPREPLY=($(compgen -W "metric imperial" -- "$cur"))
        return
        ;;
    --sleep)
        COMPREPLY=($(compgen -W "on off" -- "$cur"))
        return
        ;;
    -o | --output)
        COMPREPLY=($(compgen -f -- "$cur"))
        return
        ;;
    --timeout | --points | --interval | --start-date | --start-time | --channels | --id | \
        --alarm-high1 | --alarm-low1 | --alarm-high2 | --alarm-low2)
        return
        ;;
    esac

    local options
    case $command in
    "") options="$commands $common" ;;
    ports | status) options="--json $common" ;;
    download) options="-o --format $common" ;;
    convert | report) options="-o --format $common" ;;
    program)
        options="--points --interval --start --start-date --start-time --unit --channels
            --alarm-high1 --alarm-low1 --alarm-high2 --alarm-low2 --id --sleep $common"
        ;;
    archive) options="list show export import history verify delete --json --logger --since --until --from --to --yes -o" ;;
    *) options=$common ;;
    esac
    if [[ $cur != -* && ($command == convert || $command == report) ]]; then
        COMPREPLY=($(compgen -f -X '!*.[cC][sS][vV]' -- "$cur") $(compgen -d -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
}
complete -F _meltrix_cli meltrix-cli
