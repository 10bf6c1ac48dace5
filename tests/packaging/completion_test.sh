#!/usr/bin/env bash
# The bash completion, driven as bash drives it: COMP_WORDS, COMP_CWORD,
# COMP_LINE and COMP_POINT set for a command line, the completion function
# called through bash-completion's own functions, COMPREPLY checked. Runs in
# a fresh folder of files of every kind the modes read, and some they do not.
#
# Usage: completion_test.sh PROGRAM COMPLETION_SCRIPT
# (bash-completion's functions from BASH_COMPLETION, by default Debian's.)
program=$(realpath "$1")
script=$(realpath "$2")
# shellcheck source=/dev/null
source "${BASH_COMPLETION:-/usr/share/bash-completion/bash_completion}" || exit 1
# shellcheck source=/dev/null
source "$script" || exit 1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch a.ttf b.OTF c.ttc d.woff e.woff2 f.bdf g.pcf.gz h.fnt i.fon j.bff my.font.bff K.BFF \
    k.png l.bmp m.bas n.txt o.jpg p.jpeg q.gif r.webp -- -x.png
mkdir fonts

# A stand-in for a basconst whose --help lists what --image may gain: more
# formats, and options with lists of values. The completion must offer them
# as they are listed, with no change of its own.
cat >later <<'HELP'
#!/bin/sh
cat <<'TEXT'
Usage: basconst --image FILE... [--output FILE] [--resize WxH] [--fit contain|cover|stretch]
                [--filter nearest|mitchell] [--rotate 90|180|270] [--flip h|v]
       basconst --help | --version

  --image FILE...      each picture to an image table beside it: PNG, BMP,
                       JPEG, GIF and WebP
    --resize WxH       the size of the table
    --fit MODE         how --resize fills its box
    --filter NAME      the resampling filter
    --rotate 90|180|270  turn the picture clockwise
    --flip h|v         mirror the picture
  -o, --output FILE    the file to write
  --help               this text
TEXT
HELP
chmod +x later

failed=0
# expect LINE COMPLETIONS...: completing at the end of LINE, whose first word
# is the program, offers exactly COMPLETIONS (in any order). Words split as
# bash splits them for completion: at blanks, and around each `=`.
expect() {
    local line=$1
    shift
    COMP_LINE=$line
    COMP_POINT=${#line}
    local spaced=${line//=/ = }
    read -r -a COMP_WORDS <<<"$spaced"
    [[ $spaced == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _basconst "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    local got wanted
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
    wanted=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
    [[ $# -eq 0 ]] && wanted=""
    [[ ${#COMPREPLY[@]} -eq 0 ]] && got=""
    if [[ $got != "$wanted" ]]; then
        local shown=${line/#"$program"/basconst}
        echo "'${shown/#"$dir/"/}': offered [$got], expected [$wanted]" >&2
        failed=1
    fi
}

all_files=(a.ttf b.OTF c.ttc d.woff e.woff2 f.bdf g.pcf.gz h.fnt i.fon j.bff my.font.bff K.BFF
    k.png l.bmp m.bas n.txt o.jpg p.jpeg q.gif r.webp -x.png later fonts)
fonts=(a.ttf b.OTF c.ttc d.woff e.woff2 f.bdf g.pcf.gz h.fnt i.fon j.bff my.font.bff K.BFF fonts)
every_mode=(--output --name --help --version)

# The first word: the modes, the options of every mode, the classic options.
expect "$program " --font --image --preview "${every_mode[@]}" -f -b
expect "$program -" --font --image --preview "${every_mode[@]}" -f -b
expect "$program --p" --preview
# A mode's options, and those of every mode; before a mode, any option.
expect "$program --font a.ttf --" --size --face --bff "${every_mode[@]}"
expect "$program --image k.png --" --background --dither --rotate --flip --resize --fit --filter "${every_mode[@]}"
expect "$program --image k.png --fit " contain cover stretch
expect "$program --image k.png --filter " catmull-rom nearest
expect "$program --image k.png --rotate " 90 180 270
expect "$program --preview m.bas --s" --scale --show
expect "$program --si" --size
# The files each mode reads, and folders.
expect "$program --font " "${fonts[@]}"
expect "$program --size 12 --font a.ttf " "${fonts[@]}"
expect "$program --image " k.png l.bmp -x.png o.jpg p.jpeg q.gif r.webp fonts
expect "$program --preview " m.bas fonts
expect "$program --image -- -" -x.png
expect "$program --image --dither -- " k.png l.bmp -x.png o.jpg p.jpeg q.gif r.webp fonts
# Values: any file for --output, nothing to offer for a number or a name.
expect "$program --image k.png --output " "${all_files[@]}"
expect "$program --preview m.bas -o " "${all_files[@]}"
expect "$program --preview m.bas --output=m" m.bas my.font.bff
expect "$program --font a.ttf --size "
expect "$program --image k.png --name "
# The classic command line: NAME without its extension (which the program
# adds in lower case), nothing after it.
expect "$program -f " j my.font fonts
expect "$program -font m" my.font
expect "$program -b " l fonts
expect "$program -f j "
expect "$program -x "

# What --help may list later is offered once it is listed.
expect "$dir/later --image " k.png l.bmp -x.png o.jpg p.jpeg q.gif r.webp fonts
expect "$dir/later --image k.png --f" --fit --filter --flip
expect "$dir/later --image k.png --fit " contain cover stretch
expect "$dir/later --image k.png --fit=c" contain cover
expect "$dir/later --image k.png --filter " nearest mitchell
expect "$dir/later --image k.png --rotate " 90 180 270
expect "$dir/later --image k.png --flip " h v
expect "$dir/later --image k.png --resize "
exit $failed
