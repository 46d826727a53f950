#!/usr/bin/env bash
# Lint before anything is built: shellcheck on every shell script, pyflakes
# on every Python file of the tree.
set -euo pipefail
cd "$(dirname "$0")/../.."
source .ci/lib/common.sh
need_packages shellcheck pyflakes3 git

# The shell scripts: *.sh, and the programs whose first line names a shell.
shell_scripts() {
  git ls-files -z | while IFS= read -r -d '' file; do
    case ${file##*/} in
      *.sh) printf '%s\n' "$file" ;;
      *.*) ;;
      *) if [[ -f $file && $(head -c 64 "$file") =~ ^\#!.*(ba|da|)sh ]]; then printf '%s\n' "$file"; fi ;;
    esac
  done
}

lint_shell() {
  local scripts
  mapfile -t scripts < <(shell_scripts)
  echo "shellcheck: ${#scripts[@]} scripts"
  shellcheck --external-sources "${scripts[@]}"
}
step "shellcheck" lint_shell

lint_python() {
  local files
  mapfile -t files < <(git ls-files '*.py')
  echo "pyflakes: ${#files[@]} files"
  pyflakes3 "${files[@]}"
}
step "pyflakes" lint_python
