# Values substituted into a DOS line reach the shell as data, whatever they hold; the words typed stay shell
# syntax, in their own case, and CALL hands its words on as typed.
set -e
unset TMP TMPDIR
export INIT= GX_VIDEO=none
cat >hostile.gx <<'GX'
dos echo %1 | tr a-z A-Z
dos echo %HOSTILE
dos printf '%s|\n' %1 %2
call printf [%s] %2 MixedCase
GX
HOSTILE="it's \$(touch pwned-env) \`touch pwned-tick\`" "$GRADIX" -S hostile.gx 'x; touch pwned-arg' "a'b" >out.txt
{
    printf '%s\n' 'X; TOUCH PWNED-ARG' "it's \$(touch pwned-env) \`touch pwned-tick\`" 'x; touch pwned-arg|' "a'b|"
    printf '%s' "[a'b][MixedCase]"
} | cmp - out.txt
test -z "$(ls | grep pwned)"
