# bash completion for facetor_tool: its commands, each command's options, and the files each
# takes (any file for convert's and view's input, object files otherwise).
_facetor_tool() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD-1]}
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W "convert view check info help --help" -- "$current"))
    return
  fi
  local command=${COMP_WORDS[1]}
  case $command in
    convert | view)
      case $previous in
        --up) COMPREPLY=($(compgen -W "x y z -x -y -z" -- "$current")); return ;;
        --sides) COMPREPLY=($(compgen -W "auto one two" -- "$current")); return ;;
        --faces | --radius | --title | --max-deviation) return ;;
      esac
      if [[ $current == -* ]]; then
        local options="--faces --flat --up --sides --radius --max-deviation --force --progress
                       --no-run --verbose --help"
        [[ $command == convert ]] && options="$options --title"
        [[ $command == view ]] && options="$options --gouraud"
        COMPREPLY=($(compgen -W "$options" -- "$current"))
      else
        compopt -o filenames 2> /dev/null
        COMPREPLY=($(compgen -f -- "$current"))
      fi
      ;;
    check | info)
      local options="--no-run --help"
      [[ $command == check ]] && options="--flat --strict --all $options"
      if [[ $current == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$current"))
      else
        compopt -o filenames 2> /dev/null
        COMPREPLY=($(compgen -f -X '!*.xyz' -- "$current") $(compgen -d -- "$current"))
      fi
      ;;
    help)
      [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W "convert view check info" -- "$current"))
      ;;
  esac
}
complete -F _facetor_tool facetor_tool
