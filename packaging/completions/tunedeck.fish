# fish completion for tunedeck: its options, and files after them. The
# options stand alone (they end at once, or are remote controls, which take
# no file), so they are offered only as the first argument; files anywhere.

function __tunedeck_option -a short long description
    set -l names -l $long
    test -n "$short"; and set names -s $short $names
    complete -c tunedeck -n __fish_is_first_arg $names -d $description
end

__tunedeck_option h help 'Show the help and end'
__tunedeck_option '' version 'Show the version and end'
__tunedeck_option '' play 'Play the current song'
__tunedeck_option '' pause 'Pause the playing song, or go on with it'
__tunedeck_option '' stop 'Stop the song (a second stop empties the queue)'
__tunedeck_option '' next 'Go to the next song'
__tunedeck_option '' previous 'Go to the previous song'
__tunedeck_option '' status 'Print what the running Tunedeck plays'
__tunedeck_option '' quit 'Close Tunedeck as its close button does'
__tunedeck_option '' shuffle 'Play the queue in a random order, or not'
complete -c tunedeck -n '__fish_seen_argument -l shuffle' -x -a 'on off toggle'
__tunedeck_option '' repeat 'Repeat off, all songs or the current one'
complete -c tunedeck -n '__fish_seen_argument -l repeat' -x -a 'off all one'
__tunedeck_option '' stop-after 'Stop when the current song ends'
__tunedeck_option '' list 'Print the queue, one path a line'
__tunedeck_option '' jump 'Play entry N of the queue'
__tunedeck_option '' append 'Add the files at the end of the queue'
__tunedeck_option '' insert 'Put the files right after the current song'
__tunedeck_option '' replace 'Make the files the queue'
__tunedeck_option '' remove 'Take entries out of the queue'
__tunedeck_option '' clear 'Empty the queue'
__tunedeck_option '' wait 'Wait until the song or the state changes'
complete -c tunedeck -l json -d 'Print JSON (with --status, --list or --wait)'

functions -e __tunedeck_option
