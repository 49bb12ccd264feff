# bash completion for benri-cli
_benri_cli()
{
    local cur prev words cword
    _init_completion || return

    local commands="password base64 uri base32 regex unixtime qr"
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    case $prev in
        --charset)
            COMPREPLY=($(compgen -W "utf8 sjis" -- "$cur"))
            return
            ;;
        -o|--output)
            _filedir '@(png|svg)'
            return
            ;;
        -l|--length|-n|--count|-w|--wrap|--scale)
            return
            ;;
    esac

    local options="--help"
    case ${words[1]} in
        password) options+=" --length --upper --lower --digits --symbols --exclude-similar --count" ;;
        base64) options+=" --decode --wrap --charset" ;;
        uri) options+=" --decode --charset" ;;
        base32) options+=" --decode --charset" ;;
        regex) options+=" --all --groups" ;;
        qr) options+=" --output --scale" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case ${words[1]} in
        base64|uri|base32|regex) _filedir ;;
    esac
} &&
    complete -F _benri_cli benri-cli
