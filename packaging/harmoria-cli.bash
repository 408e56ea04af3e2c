# bash completion for harmoria-cli
# The commands and their options are read from the program's own help, so they never
# fall out of step with it.

_harmoria_cli() {
    local cur prev cmd i
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD - 1]}"
    local prog="${COMP_WORDS[0]}"

    # The command is the first word that is neither a global option nor its value.
    cmd=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case "${COMP_WORDS[i]}" in
            --home) ((i++)) ;;
            -*) ;;
            *) cmd="${COMP_WORDS[i]}"; break ;;
        esac
    done

    if [[ -z "$cmd" ]]; then
        if [[ "$prev" == "--home" ]]; then
            COMPREPLY=($(compgen -d -- "$cur"))
        elif [[ "$cur" == -* ]]; then
            COMPREPLY=($(compgen -W "--home --json --help --version" -- "$cur"))
        else
            local commands
            commands="$("$prog" --help 2>/dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z-]*\).*/\1/p')"
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return 0
    fi

    # The options of the command, from its usage line.
    local usage options
    usage="$("$prog" "$cmd" --help 2>/dev/null | head -n 1)"
    usage="${usage#*\[--json\] }"
    options="$(grep -o -- '--[a-z-]*' <<<"$usage" | sort -u)"
    case "$prev" in
        --out | --next) COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null; return 0 ;;
        --output) COMPREPLY=($(compgen -W "null default" -- "$cur")); return 0 ;;
        --action) COMPREPLY=($(compgen -W "1 2" -- "$cur")); return 0 ;;
        --sort)
            local columns="id title artist album genre year trackNo duration bitrate size rating type path collectionId dateAdded"
            local done_part="" part="$cur"
            if [[ "$cur" == *,* ]]; then done_part="${cur%,*},"; part="${cur##*,}"; fi
            local sign=""
            if [[ "$part" == -* ]]; then sign="-"; part="${part#-}"; fi
            COMPREPLY=($(compgen -P "$done_part$sign" -W "$columns" -- "$part"))
            compopt -o nospace 2>/dev/null
            return 0
            ;;
    esac
    # Any other option that takes a value: a name, a number or a date, nothing to offer.
    if [[ "$prev" == --* ]] && grep -q -- "$prev [A-Z\"]" <<<"$usage"; then
        COMPREPLY=()
        return 0
    fi
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
    else
        case "$cmd" in
            scan) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null ;;
            tags | set-tags | parse-name | rename | play | render | import | export)
                COMPREPLY=($(compgen -f -- "$cur")); compopt -o filenames 2>/dev/null ;;
        esac
    fi
    return 0
}
complete -F _harmoria_cli harmoria-cli
