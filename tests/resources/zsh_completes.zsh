# zsh -f zsh_completes.zsh FOLDER LINE
# Prints what zsh's completion offers for the command line $2, one a line,
# with the completion functions of the folder $1 first on fpath: an
# interactive zsh on a pseudo-terminal completes it, and each offer passes
# through compadd.
zmodload zsh/zpty
zpty td zsh -f -i
zpty -w td "PS1=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w td 'compadd () { local -a hits; builtin compadd -O hits "$@"; print -r -- "${(@)^hits/#/<offer>}"; builtin compadd "$@"; }'
zpty -w td 'zstyle ":completion:*" menu no; bindkey "^I" complete-word; print -r "<rea""dy>"'
zpty -r td out '*<ready>*' || exit 1
zpty -w -n td "$2"$'\t'
zpty -w td $'\C-u''print -r "<do""ne>"'
zpty -r td out '*<done>*' || exit 1
for line in "${(@f)out}"; do
  [[ $line == *'<offer>'* ]] && print -r -- ${${line##*<offer>}%%$'\r'}
done
zpty -d td
