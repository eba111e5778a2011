#!/bin/sh
# The strip of the package build: as Debian's own, it drops the .comment and .note sections too.
exec strip --remove-section=.comment --remove-section=.note "$@"
