#!/bin/sh
# The winget check passes the guide as it is, and fails it for each way its
# installer entries can break the schema or stop matching the lines the
# guide runs.
#   winget-check-test.sh <folder of check-winget-manifests.py> <docs/deploying.md>
set -u
check=$1/check-winget-manifests.py
guide=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
long=$(printf '/S%0511d' 0)   # 513 characters, one past a switch's limit

# case <name> <expected exit: 0 or 1> <sed expression applied to the guide>
case_() {
  sed "$3" "$guide" >"$work/deploying.md"
  if cmp -s "$guide" "$work/deploying.md" && [ "$2" = 1 ]; then
    echo "FAIL: $1 (the expression changed nothing)"; fail=1; return
  fi
  # A failure counts only when the check names the fault: a crash fails too.
  if python3 "$check" "$work/deploying.md" >"$work/out" 2>&1; then got=0
  elif grep -q '^FAIL: ' "$work/out"; then got=1
  else got=crash; fi
  if [ "$got" = "$2" ]; then
    echo "ok: $1"
  else
    echo "FAIL: $1 (exit $got)"; cat "$work/out"; fail=1
  fi
}

case_ "the guide as it is" 0 's/x/x/'
case_ "0 among the success codes" 1 's/^Scope: machine$/&\nInstallerSuccessCodes:\n  - 0/'
case_ "a success code that is text" 1 's/^Scope: user$/&\nInstallerSuccessCodes:\n  - "3010"/'
case_ "an expected code of 0" 1 's/InstallerReturnCode: 230$/InstallerReturnCode: 0/'
case_ "an expected code without its number" 1 's/^  - InstallerReturnCode: 229$/  - ReturnResponseUrl: https:\/\/example.com/'
case_ "a block that is no YAML" 1 's/^  Silent: \/S$/  Silent: [\/S/'
case_ "a response the schema lacks" 1 's/ReturnResponse: alreadyInstalled$/ReturnResponse: alreadyPresent/'
case_ "a field the schema lacks" 1 's/^Scope: user$/&\nRunsElevated: false/'
case_ "a switch the schema lacks" 1 's/^  Custom: \/ALLUSERS$/  Scope: \/ALLUSERS/'
case_ "a switch too long" 1 "s|^  Silent: /S\$|  Silent: $long|"
case_ "a scope the schema lacks" 1 's/^Scope: user$/Scope: currentUser/'
case_ "an elevation requirement the schema lacks" 1 's/elevatesSelf$/elevationOptional/'
case_ "an install mode the schema lacks" 1 's/^  - silentWithProgress$/  - passive/'
case_ "a nested installer type the schema lacks" 1 's/^NestedInstallerType: exe$/NestedInstallerType: zip/'
case_ "a version that YAML reads as a number" 1 's/DisplayVersion: "1.26"/DisplayVersion: 1.26/'
case_ "both entries for all users" 1 's/^Scope: user$/Scope: machine/'
case_ "switches the guide runs no line of" 1 's/^  Custom: \/CURRENTUSER$/  Custom: \/CURRENTUSER \/SHORTCUT=none/'
exit $fail
