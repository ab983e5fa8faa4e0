#!/bin/sh
# Compiler launcher: runs the compile it is given and keeps a copy of the
# dependency file the compiler wrote (-MF <file>) as <file>.opened. Ninja
# reads the dependency file into its own log and deletes it; the copy is
# what the layer check reads after the build (cmake/check_layers.py
# --opened): the headers the compiler really opened.
depfile=
previous=
for argument in "$@"; do
    if [ "$previous" = "-MF" ]; then
        depfile=$argument
    fi
    previous=$argument
done
"$@" || exit $?
if [ -n "$depfile" ] && [ -f "$depfile" ]; then
    cp -f "$depfile" "$depfile.opened"
fi
