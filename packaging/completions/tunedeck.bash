# bash completion for tunedeck: its options, and files after them.

_tunedeck() {
    # Each option, and how it goes with the rest of the line: "alone" (it
    # ends at once, or it is a remote control, which takes no file and no
    # other option), "with-files", or "files-after" (a remote control
    # followed by files only).
    local -A options=(
        [-h]=alone [--help]=alone
        [--version]=alone
        [--]=with-files
        [--play]=alone [--pause]=alone [--stop]=alone [--next]=alone
        [--previous]=alone [--status]=alone [--quit]=alone
        [--shuffle]=alone [--repeat]=alone [--stop-after]=alone
        [--list]=alone [--jump]=alone [--remove]=alone [--clear]=alone
        [--wait]=alone [--json]=alone
        [--append]=files-after [--insert]=files-after [--replace]=files-after
    )
    # The values of the remote controls that take one.
    local -A values=([--shuffle]="on off toggle" [--repeat]="off all one")
    local cur=${COMP_WORDS[COMP_CWORD]} word option offered=()
    local i options_ended=0
    COMPREPLY=()
    if [[ $COMP_CWORD -eq 2 && -n ${values[${COMP_WORDS[1]}]-} ]]; then
        COMPREPLY=($(compgen -W "${values[${COMP_WORDS[1]}]}" -- "$cur"))
        return
    fi
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        [[ $options_ended -eq 0 && -n ${options[$word]-} ]] || continue
        [[ ${options[$word]} == alone ]] && return
        [[ $word == -- || ${options[$word]} == files-after ]] && options_ended=1
    done
    if [[ $cur == -* && $options_ended -eq 0 ]]; then
        for option in "${!options[@]}"; do
            [[ $COMP_CWORD -eq 1 || ${options[$option]} == with-files ]] && offered+=("$option")
        done
        COMPREPLY=($(compgen -W "${offered[*]}" -- "$cur"))
        return
    fi
    # bash-completion's file completion quotes odd names well; without it,
    # bash's own.
    if declare -F _filedir > /dev/null; then
        _filedir
    else
        compopt -o filenames 2> /dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _tunedeck tunedeck
