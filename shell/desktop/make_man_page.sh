#!/bin/sh
# Writes the vk27-cli manual page from the program's own help text, so that the page lists
# exactly the commands the installed program has: make_man_page.sh VK27_CLI OUT
set -eu
cli="$1"
out="$2"
{
    printf '.TH VK27-CLI 1 "" "VK27" "User Commands"\n'
    printf '.SH NAME\nvk27-cli \\- run the VK27 analyses without a window\n'
    printf '.SH SYNOPSIS\n.B vk27-cli\n.I COMMAND\n.RI [ ARGS ...]\n'
    printf '.SH DESCRIPTION\n'
    printf 'Runs the analyses of the VK27 workstation on the same code, and writes the system'"'"'s own text\n'
    printf '(readout lines, pitch and formant file formats) so that scripts and batch jobs can use it.\n'
    printf 'Every command takes \\fB\\-\\-\\fR to end its options; errors are written as\n'
    printf '\\fBvk27-cli\\fR \\fINAME\\fR: \\fIFILE\\fR: \\fIreason\\fR.\n'
    printf '.SH COMMANDS\n'
    "$cli" help | sed -n 's/^  \([a-z][a-z0-9-]*\) *\(.*\)$/.TP\n.B \1\n\2/p' | sed 's/\\/\\\\/g; s/-/\\-/g'
    printf '.SH EXIT STATUS\n0 on success, 1 when a file could not be read or written, 2 for a usage error.\n'
    printf '.SH SEE ALSO\n.BR vk27 (1)\n'
} > "$out"
