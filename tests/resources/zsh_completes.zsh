# zsh -f zsh_completes.zsh FOLDER LINE
# Prints what zsh's completion offers for the command line $2, one a line,
# with the completion functions of the folder $1 first on fpath: an
# interactive zsh on a pseudo-terminal completes it, and each offer passes
# through compadd.
zmodload zsh/zpty
zpty td zsh -f -i
zpty -w td "PS1=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w td 'compadd () { local -a hits; builtin compadd -O hits "$@"; print -r -- "${(@)^hits/#/<offer>}"; builtin compadd "$@"; }'
# No list of the offers is shown: a long one would first ask whether to
# show it, and take the ^U below as the answer.
zpty -w td 'zstyle ":completion:*" menu no; bindkey "^I" complete-word; unsetopt autolist; LISTMAX=100000'
# The line is typed only once the line editor shows its prompt: typed
# before, it would meet the terminal's own line editing, which takes the
# ^U below for itself.
zpty -w td 'PS1="<pro""mpt>"; print -r "<rea""dy>"'
zpty -r td out '*<ready>*<prompt>*' || exit 1
zpty -w -n td "$2"$'\t'
zpty -w td $'\C-u''print -r "<do""ne>"'
zpty -r td out '*<done>*' || exit 1
for line in "${(@f)out}"; do
  [[ $line == *'<offer>'* ]] && print -r -- ${${line##*<offer>}%%$'\r'}
done
zpty -d td
