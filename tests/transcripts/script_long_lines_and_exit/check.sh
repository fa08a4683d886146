# Neither tail of a long line ran as a command.
test -z "$(ls | grep pwned)"
