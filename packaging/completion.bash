# bash completion for basconst                              -*- shell-script -*-
#
# Completes the options, their values and the file names each mode reads.
# Everything but the table of file formats below is read from
# `basconst --help` at the moment of completing, so an option or a value the
# program gains is completed as soon as its --help lists it:
#
# - a line `  --MODE FILE...` (two blanks in, a word ending in `...`) is a
#   mode; the options indented further under it belong to that mode, the
#   other options two blanks in to every mode;
# - a word after an option (`--size PX`, `-o, --output FILE`) says that it
#   takes a value: FILE is a file name, and a list such as `90|180|270`, on
#   the option's line or in the usage lines, gives the values;
# - a line `  -f NAME ... NAME.bff ...` is an option of the classic command
#   line, whose NAME is a file name without that extension.

# The files each mode reads: a format's extensions are offered for the mode
# once the mode's lines in --help name the format.
_basconst_formats=(
    "--font TrueType ttf ttc"
    "--font OpenType otf"
    "--font WOFF woff woff2"
    "--font BDF bdf bdf.gz"
    "--font PCF pcf pcf.gz"
    "--font FNT fnt"
    "--font FON fon"
    "--font BFF bff"
    "--image PNG png"
    "--image BMP bmp"
    "--image JPEG jpg jpeg"
    "--image GIF gif"
    "--image WebP webp"
    "--preview TABLE bas"
)

# Reads the help of program $1 into the caller's variables: modes (the mode
# options), owner[OPTION] (its mode; empty for every mode), metavar[OPTION]
# (the word after it, if it takes a value), values[OPTION] (the values it
# takes, blank-separated), long_of[-X] (the long option of a short one),
# about[MODE] (the lines of the mode and of its options) and classic[-X]
# (the extension of the file the classic option's NAME stands for).
_basconst_read_help()
{
    local help line mode="" program=$1
    # shellcheck disable=SC2088 # the command as typed: a ~ is not expanded
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    help=$("$program" --help 2>/dev/null) || return 1
    local option_line='^( +)(-([A-Za-z]), )?--([a-z][a-z0-9-]*)( ([^ ]+))?( |$)'
    local classic_line='^  (-[A-Za-z]) [A-Z]+ +(.*)$'
    local classic_file='NAME\.([a-z0-9]+)'
    local value_list='--([a-z][a-z0-9-]*)[ =]([^] |[]+(\|[^] |[]+)+)(.*)'
    while IFS= read -r line; do
        if [[ $line =~ $option_line ]]; then
            local option=--${BASH_REMATCH[4]} word=${BASH_REMATCH[6]}
            [[ ${BASH_REMATCH[3]} ]] && long_of[-${BASH_REMATCH[3]}]=$option
            if ((${#BASH_REMATCH[1]} > 2)); then
                owner[$option]=$mode
            elif [[ $word == *... ]]; then
                mode=$option
                modes+=("$option")
                owner[$option]=""
                word=""
            else
                mode=""
                owner[$option]=""
            fi
            metavar[$option]=$word
        elif [[ $line =~ $classic_line ]]; then
            local short=${BASH_REMATCH[1]} text=${BASH_REMATCH[2]}
            [[ $text =~ $classic_file ]] && classic[$short]=${BASH_REMATCH[1]}
            mode=""
        elif [[ $line != " "* ]]; then
            mode=""
        fi
        [[ $mode ]] && about[$mode]+=" $line"
        while [[ $line =~ $value_list ]]; do
            values[--${BASH_REMATCH[1]}]=${BASH_REMATCH[2]//|/ }
            line=${BASH_REMATCH[4]}
        done
    done <<<"$help"
}

# Offers the files that mode $1 reads, and folders.
_basconst_files_of()
{
    local row extensions=""
    local -a fields
    for row in "${_basconst_formats[@]}"; do
        read -r -a fields <<<"$row"
        local named="[^A-Za-z0-9]${fields[1]}[^A-Za-z0-9]"
        if [[ ${fields[0]} == "$1" && " ${about[$1]-} " =~ $named ]]; then
            local extension
            for extension in "${fields[@]:2}"; do extensions+=${extensions:+|}$extension; done
        fi
    done
    _filedir "$extensions"
}

# Offers what the classic option $1 takes: the files its NAME stands for,
# without their extension, and folders.
_basconst_classic_names()
{
    local extension=${classic[$1]-} i
    [[ $extension ]] || return
    _filedir "$extension"
    for i in "${!COMPREPLY[@]}"; do
        if [[ ${COMPREPLY[i]} == *."$extension" ]]; then
            COMPREPLY[i]=${COMPREPLY[i]%."$extension"}
        elif [[ ! -d ${COMPREPLY[i]} ]]; then
            unset -v 'COMPREPLY[i]' # NAME.BFF: the program reads NAME.bff
        fi
    done
}

_basconst()
{
    # shellcheck disable=SC2034 # split is _init_completion's
    local cur prev words cword split
    _init_completion -s || return

    local -a modes=()
    local -A owner=() metavar=() values=() long_of=() about=() classic=()
    _basconst_read_help "$1" || return

    # The classic command line: only the option's first two characters
    # count, and nothing after NAME is read.
    local first=${words[1]-}
    if ((cword > 1)) && [[ $first == -[!-]* ]]; then
        ((cword == 2)) && _basconst_classic_names "${first:0:2}"
        return
    fi

    # The mode given so far, and whether `--` has ended the options.
    local i word mode="" ended=""
    for ((i = 1; i < cword; i++)); do
        word=${long_of[${words[i]}]-${words[i]}}
        if [[ $word == -- ]]; then
            ended=yes
            break
        elif [[ ${metavar[$word]-} ]]; then
            ((i++)) # its value
        elif [[ " ${modes[*]} " == *" $word "* ]]; then
            mode=$word
        fi
    done

    if [[ ! $ended ]]; then
        local option=${long_of[$prev]-$prev}
        if [[ ${values[$option]-} ]]; then
            mapfile -t COMPREPLY < <(compgen -W "${values[$option]}" -- "$cur")
            return
        elif [[ ${metavar[$option]-} ]]; then
            [[ ${metavar[$option]} == FILE ]] && _filedir
            return
        fi
        if [[ $cur == -* ]] || ((cword == 1)); then
            # The mode's options and those of every mode; before a mode,
            # the modes and the options of every mode (or any option that
            # matches), and the classic options as the first word.
            local -a offered=()
            for option in "${!owner[@]}"; do
                if [[ ! $mode ]]; then
                    [[ ${owner[$option]} ]] || offered+=("$option")
                elif [[ ${owner[$option]} == "$mode" ]] ||
                    [[ ! ${owner[$option]} && " ${modes[*]} " != *" $option "* ]]; then
                    offered+=("$option")
                fi
            done
            ((cword == 1)) && offered+=("${!classic[@]}")
            mapfile -t COMPREPLY < <(compgen -W "${offered[*]}" -- "$cur")
            if ((${#COMPREPLY[@]} == 0)) && [[ ! $mode ]]; then
                mapfile -t COMPREPLY < <(compgen -W "${!owner[*]}" -- "$cur")
            fi
            return
        fi
    fi

    if [[ $mode ]]; then
        _basconst_files_of "$mode"
    else
        _filedir
    fi
} &&
    complete -F _basconst basconst

# ex: filetype=sh
