# Bash completion for vesker-cli.
_vesker_cli()
{
    local cur prev words cword
    _init_completion 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    }
    local commands="drives partitions scan sweep recover find cat ls"
    local global="--json --jsonl --progress --quiet --bytes --codepage --fat-timezone --version --help"
    local cmd="" i
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --codepage|--fat-timezone) ((i++)) ;;
            -*) ;;
            *) cmd=${words[i]}; break ;;
        esac
    done
    case $prev in
        --fs) COMPREPLY=($(compgen -W "FAT16 FAT32 NTFS" -- "$cur")); return ;;
        --deleted) COMPREPLY=($(compgen -W "include only exclude" -- "$cur")); return ;;
        --duplicates) COMPREPLY=($(compgen -W "rename overwrite skip" -- "$cur")); return ;;
        --fragments) COMPREPLY=($(compgen -W "skip-allocated contiguous" -- "$cur")); return ;;
        --hash) COMPREPLY=($(compgen -W "md5 sha1 sha256" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "table json body csv" -- "$cur")); return ;;
        --to) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --partition|--mount|--start|--end|--retries|--id|--depth|--codepage|--fat-timezone|--filter|--path) return ;;
        --snapshot|--save-snapshot) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    esac
    if [[ -z $cmd ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi
    local source="--partition --snapshot --sweep --fs --start --end --mount"
    local opts
    case $cmd in
        drives) opts="" ;;
        partitions) opts="--search" ;;
        scan) opts="--partition --snapshot --save-snapshot --path --depth --format" ;;
        sweep) opts="--fs --start --end --mount --save-snapshot" ;;
        recover) opts="$source --to --all --id --filter --deleted --duplicates --fragments --retries --stop-on-error --dry-run --hash" ;;
        find) opts="$source --paths" ;;
        cat) opts="$source --id" ;;
        ls) opts="$source --depth" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$opts $global" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -o filenames -F _vesker_cli vesker-cli
