#!/bin/bash
# tarnix(1) and the bash completion against the tool itself: every command of its overview
# with the usage line of its --help, every option its help names, the exit codes, every
# environment variable the sources read; the completion offers each command's options.
set -euo pipefail
tool=$1
build=$2
source=$3
page=$build/tarnix.1
completion=$build/tarnix.bash-completion
fail() { echo "FAILED: $*" >&2; failed=1; }
failed=0

# The page as text: roff's escapes undone.
text=$(sed -e 's/\\-/-/g' -e 's/\\e/\\/g' -e 's/\\&//g' -e 's/\\f[BIR]//g' "$page")
section() { printf '%s\n' "$text" | awk -v name="$1" '/^\.SH / { on = ($0 == ".SH " name) } on'; }

commands=$("$tool" --help | awk '/^commands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }')
[ "$(printf '%s\n' "$commands" | wc -l)" -ge 10 ] || fail "the overview lists too few commands: $commands"
for command in $commands; do
  usage=$("$tool" "$command" --help | sed -n '1s/^usage: tarnix //p')
  printf '%s\n' "$text" | grep -qxF ".B $usage" || printf '%s\n' "$text" | grep -qxF ".B $usage " ||
    fail "no entry '.B $usage' for $command"
  # The help after the usage and the summary, as --help shows it.
  help=$("$tool" "$command" --help | sed -n '5p')
  [ -z "$help" ] || section COMMANDS | grep -qF -- "$help" || fail "$command's help \"$help\" is not in the page"
  for option in $("$tool" "$command" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
    section COMMANDS | grep -qF -- "$option" || fail "$command's option $option is not in the page"
    (
      source "$completion"
      COMP_WORDS=(tarnix "$command" --)
      COMP_CWORD=2
      _tarnix
      printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$option"
    ) || fail "the completion of '$command --' lacks $option"
  done
done
for option in --json --help --version; do section OPTIONS | grep -qxF ".B $option" || fail "option $option"; done
for code in 0 1 2; do section "EXIT STATUS" | grep -qxF ".B $code" || fail "exit code $code"; done
for variable in $(grep -rhoE 'getenv\("[A-Z_]+"\)' "$source/capi" "$source/platform" "$source/cli" | sort -u |
  sed 's/getenv("\(.*\)")/\1/'); do
  section ENVIRONMENT | grep -qxF ".B $variable" || fail "the environment variable $variable"
done
section FILES | grep -qF 'Settings.reg' || fail "the settings file"

# The completion: every command at the first word, value types after a command of a TYPE.
complete_words() {
  (
    source "$completion"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    _tarnix
    printf '%s\n' "${COMPREPLY[@]}"
  )
}
for command in $commands; do complete_words tarnix "" | grep -qxF "$command" || fail "completion of $command"; done
[ "$(complete_words tarnix code po)" = power ] || fail "the completion of 'tarnix code po'"
[ "$(complete_words tarnix offset --ra)" = --radio-type ] || fail "the completion of 'tarnix offset --ra'"

# And man reads the page without complaint.
if ! man --warnings -l "$page" 2>&1 >/dev/null | { ! grep .; }; then fail "man warns about the page"; fi
[ $failed = 0 ] && echo "the manual page and the completion hold every command and option"
exit $failed
