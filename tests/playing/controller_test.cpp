// The queue controller's commands: what each sends the display, in order,
// and where it leaves the queue, from every state, as one table of cases.
#include <sys/types.h>

#include <algorithm>
#include <optional>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/process_table.h"
#include "queue/controller.h"
#include "settings/settings.h"
#include "tests/playing/playing_fixture.h"

namespace playing {
namespace {

// Values for GenOptions.fNewAction, which decides where an added song goes. With [a b] queued, a
// current and the deck stopped, adding c gives [c] under NO_QUEUING, [a b c] under APPEND and [a c
// b] under INSERT. While a switch is pending, INSERT counts from the pending song instead of the
// current one. The table also expects 7, which is none of the three, to append.
constexpr ULONG NO_QUEUING = 0, APPEND = 1, INSERT = 2;
// Values for GenOptions.fAutoPlay. ON makes a song added to an empty queue start by itself; a song
// appended to a stopped queue that already has one stays silent either way.
constexpr ULONG OFF = 0, ON = 1;

// Steps (see RunSteps), then the display's messages they caused and the
// state they leave.
struct Phase {
    // Steps are separated by semicolons, each a verb with its arguments. Positions in the
    // arguments count from 0, while QUECUR and the state text count from 1, so "playat 2" leads to
    // "QUECUR 3". For "move", the numbers are the first entry, the length of the run and the entry
    // it goes in front of, counted before the move: "move 0 2 3" turns [a b c d] into [c a b d].
    const char* steps;
    // Compared whole, so order and repeats count: two steps that each send "QUETOT 3" need it
    // listed twice. An empty list claims that the steps sent nothing. The messages of several
    // steps in one phase run together in a single list.
    std::vector<std::string> display;
    // The text StateText() has to give: deck state, position/total, the queue in its order, then
    // the current song. While switching, "next=" names the pending song, or "-" if there is none,
    // and the position is already the pending song's: "SWITCHING 2/2 [a b] cur=a next=b". "paused"
    // or "stop-after" follows at the end while it applies.
    const char* state;
};

// One row of the table: the two options, the steps that bring the deck into the starting state,
// and the phases checked from there.
struct Case {
    const char* name;
    ULONG newAction;
    ULONG autoPlay;
    // Steps run before the first phase. Their messages are not compared, because a phase clears
    // the recorded display before it starts, but a fatal failure in them ends the case.
    const char* setup;
    // Run in order on the same queue, so a phase starts from the state its predecessor left.
    // Adding, removing or reordering phases changes what the later ones have to expect.
    std::vector<Phase> phases;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as a dump of the struct's bytes instead of its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Take "Next while playing". The setup leaves a playing in [a b]. "next" sends just "QUETOT 2" and
// leaves the deck switching, with a still current and b pending, since a's player has yet to
// report its end. "report; launch" then makes b current and starts it, which brings "QUECUR 2" and
// the SONG line. Stopped, the same command has no player to wait for and moves the current song at
// once. Many rows differ just in whether that report has come.
const std::vector<Case> kCases = {
    {"Add to an empty queue, AutoPlay off", APPEND, OFF, "",
     {{"add a", {"QUECUR 1", "QUETOT 1", "STOPPED", "SONG a.mp3 / -"}, "STOPPED 1/1 [a] cur=a"}}},
    {"Add to an empty queue, AutoPlay on", APPEND, ON, "",
     {{"add a; launch", {"QUETOT 1", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/1 [a] cur=a"}}},
    {"Append while stopped starts nothing, AutoPlay on", APPEND, ON, "add a; launch; stop; report",
     {{"add b", {"QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"}}},
    {"Append while playing", APPEND, ON, "add a; launch",
     {{"add b", {"QUETOT 2"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Insert while stopped goes after the current song", INSERT, OFF, "add a; add b",
     {{"add c", {"QUETOT 3"}, "STOPPED 1/3 [a c b] cur=a"}}},
    {"Insert while playing: the inserted song plays next", INSERT, ON, "add a; launch; add b",
     {{"add c", {"QUETOT 3"}, "PLAYING 1/3 [a c b] cur=a"},
      {"end; report; launch", {"QUETOT 3", "QUECUR 2", "SONG c.mp3 / fp"}, "PLAYING 2/3 [a c b] cur=c"}}},
    {"NewAction outside 0 to 2 appends", 7, OFF, "add a; add b",
     {{"add c", {"QUETOT 3"}, "STOPPED 1/3 [a b c] cur=a"}}},
    {"No Queuing while stopped", NO_QUEUING, OFF, "add a",
     {{"add b", {"QUETOT 1"}, "STOPPED 1/1 [b] cur=b"},
      {"play; launch", {"QUETOT 1", "QUECUR 1", "SONG b.mp3 / fp"}, "PLAYING 1/1 [b] cur=b"}}},
    {"No Queuing while playing", NO_QUEUING, ON, "add a; launch",
     {{"add b", {"QUETOT 1"}, "SWITCHING 1/1 [b] cur=b next=b"},
      {"report; launch", {"QUETOT 1", "QUECUR 1", "SONG b.mp3 / fp"}, "PLAYING 1/1 [b] cur=b"}}},
    {"No Queuing while switching: the new song is current, nothing is pending, the deck stops", NO_QUEUING,
     ON, "add a; launch; add b",
     {{"add c", {"QUETOT 1"}, "SWITCHING 1/1 [c] cur=c next=-"},
      {"report", {"QUECUR 1", "STOPPED", "SONG c.mp3 / -", "QUETOT 1"}, "STOPPED 1/1 [c] cur=c"},
      {"play; launch", {"QUETOT 1", "QUECUR 1", "SONG c.mp3 / fp"}, "PLAYING 1/1 [c] cur=c"}}},
    {"Append while switching keeps the pending song", APPEND, ON, "add a; add b; launch; next",
     {{"add c", {"QUETOT 3"}, "SWITCHING 2/3 [a b c] cur=a next=b"},
      {"report; launch", {"QUETOT 3", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/3 [a b c] cur=b"}}},
    {"Insert while switching goes after the pending song; Stop goes back to the current one", INSERT, ON,
     "add a; launch; add c; add b; end; report; launch; prev",
     {{"add x", {"QUETOT 4"}, "SWITCHING 1/4 [a x b c] cur=b next=a"},
      {"stop", {"STOPPED", "QUETOT 4"}, "STOPPED 3/4 [a x b c] cur=b"},
      {"report", {"QUETOT 4"}, "STOPPED 3/4 [a x b c] cur=b"}}},
    {"Stop while playing, then the stopped song's report", APPEND, ON, "add a; add b; launch",
     {{"stop", {"STOPPED", "QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"},
      {"report", {"QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"}}},
    {"Stop while switching drops the pending song", APPEND, ON, "add a; add b; launch; next",
     {{"stop", {"STOPPED", "QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"},
      {"report", {"QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"}}},
    {"Stop while stopped empties the queue", APPEND, OFF, "add a; add b",
     {{"stop", {"SONG idle", "QUECUR 0", "QUETOT 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"Stop while empty", APPEND, OFF, "",
     {{"stop", {"SONG idle", "QUECUR 0", "QUETOT 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"A second Stop before the report, then the report", APPEND, ON, "add a; launch; stop",
     {{"stop", {"SONG idle", "QUECUR 0", "QUETOT 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"},
      {"report", {"QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"Next while stopped", APPEND, OFF, "add a; add b",
     {{"next", {"QUECUR 2", "SONG b.mp3 / -"}, "STOPPED 2/2 [a b] cur=b"}}},
    {"Previous while stopped", APPEND, OFF, "add a; add b; next",
     {{"prev", {"QUECUR 1", "SONG a.mp3 / -"}, "STOPPED 1/2 [a b] cur=a"}}},
    {"Next while playing", APPEND, ON, "add a; add b; launch",
     {{"next", {"QUETOT 2"}, "SWITCHING 2/2 [a b] cur=a next=b"},
      {"report; launch", {"QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/2 [a b] cur=b"}}},
    {"Previous while playing", APPEND, ON, "add a; add b; launch; end; report; launch",
     {{"prev", {"QUETOT 2"}, "SWITCHING 1/2 [a b] cur=b next=a"},
      {"report; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Next and Previous while switching move the pending song", APPEND, ON, "add a; add b; add c; launch; next",
     {{"next", {"QUETOT 3"}, "SWITCHING 3/3 [a b c] cur=a next=c"},
      {"next", {}, "SWITCHING 3/3 [a b c] cur=a next=c"},
      {"prev; prev", {"QUETOT 3", "QUETOT 3"}, "SWITCHING 1/3 [a b c] cur=a next=a"},
      {"report; launch", {"QUETOT 3", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/3 [a b c] cur=a"}}},
    {"Next and Previous without a neighbour, stopped", APPEND, OFF, "add a",
     {{"next; prev", {}, "STOPPED 1/1 [a] cur=a"}}},
    {"Next and Previous without a neighbour, playing", APPEND, ON, "add a; launch",
     {{"next; prev", {}, "PLAYING 1/1 [a] cur=a"}}},
    {"Next and Previous on an empty queue", APPEND, ON, "",
     {{"next; prev", {}, "EMPTY 0/0 [] cur=-"}}},
    {"Play while stopped", APPEND, OFF, "add a; add b; next",
     {{"play; launch", {"QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/2 [a b] cur=b"}}},
    {"Play while empty", APPEND, ON, "", {{"play", {}, "EMPTY 0/0 [] cur=-"}}},
    {"Play while playing", APPEND, ON, "add a; launch", {{"play", {}, "PLAYING 1/1 [a] cur=a"}}},
    {"Play while switching", APPEND, ON, "add a; add b; launch; next",
     {{"play", {}, "SWITCHING 2/2 [a b] cur=a next=b"}}},
    {"Play before the stopped song's report starts it after the report", APPEND, ON, "add a; add b; launch; stop",
     {{"play", {"QUETOT 2"}, "SWITCHING 1/2 [a b] cur=a next=a"},
      {"report; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Add to an emptied queue before the report starts it after the report", APPEND, ON,
     "add a; launch; stop; stop",
     {{"add b", {"QUETOT 1"}, "SWITCHING 1/1 [b] cur=b next=b"},
      {"report; launch", {"QUETOT 1", "QUECUR 1", "SONG b.mp3 / fp"}, "PLAYING 1/1 [b] cur=b"}}},
    {"Ended, another song follows", APPEND, ON, "add a; add b; launch",
     {{"end; report; launch", {"QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/2 [a b] cur=b"}}},
    {"Ended after the last song empties the queue; Play then does nothing", APPEND, ON,
     "add a; add b; launch; end; report; launch",
     {{"end; report", {"SONG idle", "QUECUR 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"},
      {"play", {}, "EMPTY 0/0 [] cur=-"}}},
    // The queue window's operations.
    {"Move a run down while stopped: the current song keeps its place in the run", APPEND, OFF,
     "addall a b c d",
     {{"move 0 2 3", {"QUECUR 2"}, "STOPPED 2/4 [c a b d] cur=a"},
      {"move 1 2 4", {"QUECUR 3"}, "STOPPED 3/4 [c d a b] cur=a"},
      {"move 2 1 0", {"QUECUR 1"}, "STOPPED 1/4 [a c d b] cur=a"}}},
    {"Moves found from the head, the current song and the tail", APPEND, OFF, "addall a b c d e f g; next; next; next",
     {{"move 5 1 1", {"QUECUR 5"}, "STOPPED 5/7 [a f b c d e g] cur=d"},
      {"move 4 2 0", {"QUECUR 1"}, "STOPPED 1/7 [d e a f b c g] cur=d"},
      {"move 6 1 2; move 0 1 7", {"QUECUR 7"}, "STOPPED 7/7 [e g a f b c d] cur=d"},
      {"remove 5 1; playat 5; launch", {"QUECUR 6", "QUETOT 6", "QUETOT 6", "QUECUR 6", "SONG d.mp3 / fp"},
       "PLAYING 6/6 [e g a f b d] cur=d"}}},
    {"Move while playing: the song plays on, the next one follows the new order", APPEND, ON,
     "addall a b c; launch",
     {{"move 2 1 1", {}, "PLAYING 1/3 [a c b] cur=a"},
      {"end; report; launch", {"QUETOT 3", "QUECUR 2", "SONG c.mp3 / fp"}, "PLAYING 2/3 [a c b] cur=c"}}},
    {"Move ranges that are not in the queue, or into themselves, change nothing", APPEND, OFF, "addall a b c",
     {{"move 1 3 0; move -1 1 2; move 0 0 2; move 0 2 1; move 0 1 1; move 1 1 1; move 1 2 3; move 2 1 -5",
       {"QUECUR 2"}, "STOPPED 2/3 [c a b] cur=a"}}},
    {"Remove songs that are not current", APPEND, OFF, "addall a b c d; next",
     {{"remove 2 2", {"QUECUR 2", "QUETOT 2"}, "STOPPED 2/2 [a b] cur=b"},
      {"remove 0 1", {"QUECUR 1", "QUETOT 1"}, "STOPPED 1/1 [b] cur=b"}}},
    {"Remove the current song while stopped: the next one becomes current, else the one before", APPEND, OFF,
     "addall a b c",
     {{"remove 0 1", {"QUECUR 1", "QUETOT 2", "SONG b.mp3 / -"}, "STOPPED 1/2 [b c] cur=b"},
      {"next; remove 1 1", {"QUECUR 2", "SONG c.mp3 / -", "QUECUR 1", "QUETOT 1", "SONG b.mp3 / -"},
       "STOPPED 1/1 [b] cur=b"}}},
    {"Remove the playing song: it ends as Stop ends it, and nothing starts", APPEND, ON, "addall a b c; launch",
     {{"remove 0 2", {"STOPPED", "QUETOT 3", "QUECUR 1", "QUETOT 1", "SONG c.mp3 / -"}, "STOPPED 1/1 [c] cur=c"},
      {"report", {"QUETOT 1"}, "STOPPED 1/1 [c] cur=c"}}},
    {"Remove every song: as a second Stop", APPEND, ON, "addall a b; launch",
     {{"remove 0 2", {"STOPPED", "QUETOT 2", "SONG idle", "QUECUR 0", "QUETOT 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"},
      {"report", {"QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"Remove the song being switched from: the pending one still starts", APPEND, ON, "addall a b c; launch; next",
     {{"remove 0 1", {"QUECUR 1", "QUETOT 2"}, "SWITCHING 1/2 [b c] cur=b next=b"},
      {"report; launch", {"QUETOT 2", "QUECUR 1", "SONG b.mp3 / fp"}, "PLAYING 1/2 [b c] cur=b"}}},
    {"Remove the pending song: the switch stops as Stop stops it", APPEND, ON, "addall a b c; launch; next",
     {{"remove 1 1", {"STOPPED", "QUETOT 3", "QUECUR 1", "QUETOT 2"}, "STOPPED 1/2 [a c] cur=a"},
      {"report", {"QUETOT 2"}, "STOPPED 1/2 [a c] cur=a"}}},
    {"Remove outside the queue changes nothing", APPEND, OFF, "addall a b",
     {{"remove 1 2; remove -1 1; remove 0 0", {}, "STOPPED 1/2 [a b] cur=a"}}},
    {"Play an entry while stopped starts it", APPEND, OFF, "addall a b c",
     {{"playat 2", {"QUETOT 3", "QUECUR 3"}, "PLAYING 3/3 [a b c] cur=c"},
      {"launch", {"SONG c.mp3 / fp"}, "PLAYING 3/3 [a b c] cur=c"}}},
    {"Play an entry while playing ends the song first, as Next does", APPEND, ON, "addall a b c; launch",
     {{"playat 2", {"QUETOT 3"}, "SWITCHING 3/3 [a b c] cur=a next=c"},
      {"report; launch", {"QUETOT 3", "QUECUR 3", "SONG c.mp3 / fp"}, "PLAYING 3/3 [a b c] cur=c"}}},
    {"Play the playing entry starts it again", APPEND, ON, "addall a b; launch",
     {{"playat 0", {"QUETOT 2"}, "SWITCHING 1/2 [a b] cur=a next=a"},
      {"report; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Play an entry outside the queue does nothing", APPEND, OFF, "addall a", {{"playat 1; playat -1", {}, "STOPPED 1/1 [a] cur=a"}}},
    {"Add at a position, whatever the queuing option", NO_QUEUING, OFF, "addall a b c",
     {{"addat 1 x y", {"QUETOT 5"}, "STOPPED 1/5 [a x y b c] cur=a"},
      {"addat 0 z", {"QUECUR 2", "QUETOT 6"}, "STOPPED 2/6 [z a x y b c] cur=a"},
      {"addat 99 w", {"QUETOT 7"}, "STOPPED 2/7 [z a x y b c w] cur=a"}}},
    {"Add at a position into an empty queue, AutoPlay on: as Append", INSERT, ON, "",
     {{"addat 0 a b; launch", {"QUETOT 1", "QUECUR 1", "QUETOT 2", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Several at once with No Queuing: the first replaces the queue, the others follow", NO_QUEUING, OFF,
     "add x; add y",
     {{"addall a b c", {"QUETOT 1", "QUETOT 2", "QUETOT 3"}, "STOPPED 1/3 [a b c] cur=a"}}},
    {"Several at once while playing with No Queuing: the first plays next", NO_QUEUING, ON, "add x; launch",
     {{"addall a b", {"QUETOT 1", "QUETOT 2"}, "SWITCHING 1/2 [a b] cur=a next=a"},
      {"report; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Several inserted at once keep their order", INSERT, OFF, "add a; add b",
     {{"addall c d e", {"QUETOT 3", "QUETOT 4", "QUETOT 5"}, "STOPPED 1/5 [a c d e b] cur=a"}}},
    {"Several inserted into an empty queue keep their order", INSERT, OFF, "",
     {{"addall a b c", {"QUECUR 1", "QUETOT 1", "STOPPED", "SONG a.mp3 / -", "QUETOT 2", "QUETOT 3"},
       "STOPPED 1/3 [a b c] cur=a"}}},
    {"A list made the queue: its current song is selected and nothing starts, AutoPlay on", APPEND, ON, "",
     {{"setqueue 1 a b c", {"QUECUR 2", "QUETOT 3", "STOPPED", "SONG b.mp3 / -"},
       "STOPPED 2/3 [a b c] cur=b"},
      {"play; launch", {"QUETOT 3", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/3 [a b c] cur=b"}}},
    {"A list that keeps the playing song: it goes on at its new place", APPEND, ON, "add a; launch; add b",
     {{"setqueue 1 b a c", {"QUECUR 2", "QUETOT 3"}, "PLAYING 2/3 [b a c] cur=a"},
      {"end; report; launch", {"QUETOT 3", "QUECUR 3", "SONG c.mp3 / fp"}, "PLAYING 3/3 [b a c] cur=c"}}},
    {"A list without the playing song: it is stopped as Stop stops it, the first is current", APPEND, ON,
     "add a; launch",
     {{"setqueue -1 b c", {"STOPPED", "QUETOT 1", "QUECUR 1", "QUETOT 2", "STOPPED", "SONG b.mp3 / -"},
       "STOPPED 1/2 [b c] cur=b"},
      {"report", {"QUETOT 2"}, "STOPPED 1/2 [b c] cur=b"}}},
    {"An empty list empties the queue", APPEND, OFF, "add a",
     {{"setqueue -1", {"SONG idle", "QUECUR 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"Unused codes, a null Add and Current change nothing", APPEND, ON, "add a; add b; launch",
     {{"cmd 1; cmd 2; cmd 3; cmd 4; cmd 22; cmd 65535; addnull; current", {}, "PLAYING 1/2 [a b] cur=a"}}},
    {"A launcher's box stops the display until its song ends; without a launcher nothing changes", APPEND, ON,
     "add a; add b; launch",
     {{"cmd 30", {"STOPPED"}, "PLAYING 1/2 [a b] cur=a"},
      {"stop; report; cmd 30", {"STOPPED", "QUETOT 2", "QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"}}},
    {"Pause holds the playing song, a second Pause lets it go on", APPEND, ON, "add a; add b; launch",
     {{"pause", {"PAUSED 1"}, "PLAYING 1/2 [a b] cur=a paused"},
      {"pause", {"PAUSED 0"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Pause while stopped, empty or switching does nothing", APPEND, ON, "pause; add a; add b; launch; stop",
     {{"pause", {}, "STOPPED 1/2 [a b] cur=a"},
      {"report; next; play; launch; prev",
       {"QUETOT 2", "QUECUR 2", "SONG b.mp3 / -", "QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp", "QUETOT 2"},
       "SWITCHING 1/2 [a b] cur=b next=a"},
      {"pause", {}, "SWITCHING 1/2 [a b] cur=b next=a"}}},
    {"Stop while paused", APPEND, ON, "add a; add b; launch; pause",
     {{"stop", {"PAUSED 0", "STOPPED", "QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"},
      {"report", {"QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"}}},
    {"Next while paused", APPEND, ON, "add a; add b; launch; pause",
     {{"next", {"QUETOT 2", "PAUSED 0"}, "SWITCHING 2/2 [a b] cur=a next=b"},
      {"report; launch", {"QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/2 [a b] cur=b"}}},
    {"Previous while paused", APPEND, ON, "add a; add b; launch; end; report; launch; pause",
     {{"prev", {"QUETOT 2", "PAUSED 0"}, "SWITCHING 1/2 [a b] cur=b next=a"},
      {"report; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"No Queuing while paused", NO_QUEUING, ON, "add a; launch; pause",
     {{"add b", {"QUETOT 1", "PAUSED 0"}, "SWITCHING 1/1 [b] cur=b next=b"},
      {"report; launch", {"QUETOT 1", "QUECUR 1", "SONG b.mp3 / fp"}, "PLAYING 1/1 [b] cur=b"}}},
    {"Repeat all: after the last song comes the first", APPEND, ON,
     "repeat all; add a; add b; launch; end; report; launch",
     {{"end; report; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Repeat all: Next on the last goes to the first, Previous on the first to the last", APPEND, OFF,
     "repeat all; add a; add b; add c; next; next",
     {{"next", {"QUECUR 1", "SONG a.mp3 / -"}, "STOPPED 1/3 [a b c] cur=a"},
      {"prev", {"QUECUR 3", "SONG c.mp3 / -"}, "STOPPED 3/3 [a b c] cur=c"}}},
    {"Repeat all with one song plays it again", APPEND, ON, "repeat all; add a; launch",
     {{"end; report; launch", {"QUETOT 1", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/1 [a] cur=a"}}},
    {"Repeat one plays the current song again until Next", APPEND, ON, "repeat one; add a; add b; launch",
     {{"end; report; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"},
      {"next; report; launch", {"QUETOT 2", "QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp"},
       "PLAYING 2/2 [a b] cur=b"},
      {"end; report; launch", {"QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/2 [a b] cur=b"}}},
    {"Repeat one: Next on the last song does nothing", APPEND, ON, "repeat one; add a; launch",
     {{"next", {}, "PLAYING 1/1 [a] cur=a"}}},
    {"R goes from off to all to one and back to off", APPEND, OFF, "",
     {{"repeat cycle", {"MODES repeat-all"}, "EMPTY 0/0 [] cur=-"},
      {"repeat cycle", {"MODES repeat-one"}, "EMPTY 0/0 [] cur=-"},
      {"repeat cycle", {"MODES -"}, "EMPTY 0/0 [] cur=-"}}},
    {"Stop after the current song: the next one waits, once", APPEND, ON, "add a; add b; add c; launch",
     {{"stopafter", {"MODES stop-after"}, "PLAYING 1/3 [a b c] cur=a stop-after"},
      {"end; report", {"MODES -", "QUECUR 2", "STOPPED", "SONG b.mp3 / -", "QUETOT 3"},
       "STOPPED 2/3 [a b c] cur=b"},
      {"play; launch; end; report; launch",
       {"QUETOT 3", "QUECUR 2", "SONG b.mp3 / fp", "QUETOT 3", "QUECUR 3", "SONG c.mp3 / fp"},
       "PLAYING 3/3 [a b c] cur=c"}}},
    {"Stop after the last song ends the queue as its end does", APPEND, ON, "add a; launch; stopafter",
     {{"end; report", {"MODES -", "SONG idle", "QUECUR 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"Stop after the current song beats Repeat one", APPEND, ON, "repeat one; add a; add b; launch; stopafter",
     {{"end; report", {"MODES repeat-one", "QUECUR 2", "STOPPED", "SONG b.mp3 / -", "QUETOT 2"},
       "STOPPED 2/2 [a b] cur=b"}}},
    {"A toggles stop after the current song", APPEND, ON, "add a; add b; launch",
     {{"stopafter toggle; stopafter toggle", {"MODES stop-after", "MODES -"}, "PLAYING 1/2 [a b] cur=a"},
      {"end; report; launch", {"QUETOT 2", "QUECUR 2", "SONG b.mp3 / fp"}, "PLAYING 2/2 [a b] cur=b"}}},
    {"Keep played songs: the queue stays, stopped at its first song", APPEND, ON,
     "keepplayed on; add a; add b; launch; end; report; launch",
     {{"end; report", {"QUECUR 1", "STOPPED", "SONG a.mp3 / -", "QUETOT 2"}, "STOPPED 1/2 [a b] cur=a"},
      {"play; launch", {"QUETOT 2", "QUECUR 1", "SONG a.mp3 / fp"}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Keep played songs: Stop while stopped still empties the queue", APPEND, ON,
     "keepplayed on; add a; launch; end; report",
     {{"stop", {"SONG idle", "QUECUR 0", "QUETOT 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"Jump while stopped plays the entry", APPEND, OFF, "add a; add b; add c",
     {{"jump 2; launch", {"QUECUR 3", "SONG c.mp3 / -", "QUETOT 3", "QUECUR 3", "SONG c.mp3 / fp"},
       "PLAYING 3/3 [a b c] cur=c"}}},
    {"Jump while playing switches to the entry", APPEND, ON, "add a; add b; add c; launch",
     {{"jump 2", {"QUETOT 3"}, "SWITCHING 3/3 [a b c] cur=a next=c"},
      {"report; launch", {"QUETOT 3", "QUECUR 3", "SONG c.mp3 / fp"}, "PLAYING 3/3 [a b c] cur=c"}}},
    {"Jump outside the queue does nothing", APPEND, ON, "add a; add b; launch",
     {{"jump 2; jump -1", {}, "PLAYING 1/2 [a b] cur=a"}}},
    {"Removing other songs lets the playing one go on at its new place", APPEND, ON,
     "add a; add b; add c; add d; launch; end; report; launch",
     {{"removeentries 0 3 3 9", {"QUECUR 1", "QUETOT 2"}, "PLAYING 1/2 [b c] cur=b"},
      {"end; report; launch", {"QUETOT 2", "QUECUR 2", "SONG c.mp3 / fp"}, "PLAYING 2/2 [b c] cur=c"}}},
    {"Removing the playing song stops it; the one after it is current", APPEND, ON,
     "add a; add b; add c; launch; end; report; launch",
     {{"removeentries 1", {"STOPPED", "QUETOT 3", "QUECUR 2", "QUETOT 2", "STOPPED", "SONG c.mp3 / -"},
       "STOPPED 2/2 [a c] cur=c"},
      {"report", {"QUETOT 2"}, "STOPPED 2/2 [a c] cur=c"}}},
    {"Removing the last song when it is current makes the one before it current", APPEND, OFF,
     "add a; add b; next",
     {{"removeentries 1", {"QUECUR 1", "QUETOT 1", "STOPPED", "SONG a.mp3 / -"}, "STOPPED 1/1 [a] cur=a"}}},
    {"Removing every song empties the queue", APPEND, OFF, "add a; add b",
     {{"removeentries 1 0", {"SONG idle", "QUECUR 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
    {"Clear stops what plays and empties the queue", APPEND, ON, "add a; add b; launch",
     {{"clear", {"STOPPED", "QUETOT 2", "SONG idle", "QUECUR 0", "QUETOT 0"}, "EMPTY 0/0 [] cur=-"},
      {"report", {"QUETOT 0"}, "EMPTY 0/0 [] cur=-"}}},
};

// Adds the Case parameter to the common fixture here, so that PlayingTest itself stays free of
// parameters and can serve the TEST_F tests further down.
class ControllerTest : public PlayingTest, public ::testing::WithParamInterface<Case> {};

// Plays one row: sets the options, runs the setup, then for each phase compares the messages sent
// and the state reached with the row's.
TEST_P(ControllerTest, SendsTheDisplayItsMessagesAndMovesTheQueue) {
    const Case& c = GetParam();
    // Both options are set before the setup, because its steps already depend on them: under
    // NO_QUEUING "add x; add y" leaves just y in the queue, and a setup such as "add a; launch"
    // needs AutoPlay to get a song playing.
    GenOptions.fNewAction = c.newAction;
    GenOptions.fAutoPlay = c.autoPlay;
    {
        // The trace lasts until the enclosing block ends, so failures in the phases are not
        // labelled as setup failures.
        SCOPED_TRACE("setup");
        RunSteps(c.setup);
        // A fatal failure inside RunSteps returns from that function but not from this test.
        // Without the check the phases would run from a state the setup never reached and report
        // misleading differences.
        ASSERT_FALSE(HasFatalFailure());
    }
    for (const Phase& phase : c.phases) {
        // Names the failing phase by its steps, since a case can have several phases that share
        // the two comparisons below.
        SCOPED_TRACE(std::string("phase \"") + phase.steps + "\"");
        // Drops what the setup or the previous phase sent, so that the comparison sees this
        // phase's messages alone.
        g_display.clear();
        RunSteps(phase.steps);
        ASSERT_FALSE(HasFatalFailure());
        // Not fatal on purpose of the check: a wrong message list still lets the state be
        // compared, and the two together show whether the queue or just its display went astray.
        EXPECT_EQ(g_display, phase.display);
        // StateText() returns a std::string, so this compares the characters and not the address
        // held in phase.state.
        EXPECT_EQ(StateText(), phase.state);
    }
}

// Makes each row a test of its own, with a new fixture object. GoogleTest needs the names that
// CaseName returns to be unique within the suite and to consist of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Commands, ControllerTest, ::testing::ValuesIn(kCases), CaseName<Case>);

// QCMD_CURRENT answers through LoadSongList's return value: null for an empty queue, otherwise a
// pointer to the current entry's own string. It is asked here when empty, when stopped and while
// playing.
TEST_F(PlayingTest, CurrentGivesTheCurrentSongsOwnEntry) {
    EXPECT_EQ(LoadSongList(MainWindow(), nullptr, QCMD_CURRENT), nullptr);

    // With AutoPlay off the deck stays stopped, so "next" makes b current immediately. While
    // playing, b would only be pending and a would still be the answer.
    GenOptions.fAutoPlay = 0;
    RunSteps("add a; add b; next");
    void* pCurrent = LoadSongList(MainWindow(), nullptr, QCMD_CURRENT);
    ASSERT_NE(pCurrent, nullptr);
    // Compares addresses: the command has to hand out the entry's own pszFile, not a copy with the
    // same text.
    EXPECT_EQ(pCurrent, pCurSong->pszFile);
    // Here the text is compared, which shows that the entry is that of b, the song "next" moved
    // to.
    EXPECT_EQ(static_cast<const char*>(pCurrent), Entry(Song("b.mp3")));

    // Goes back to a and starts it, so that the second query is made while a song plays.
    RunSteps("prev; play; launch");
    EXPECT_EQ(static_cast<const char*>(LoadSongList(MainWindow(), nullptr, QCMD_CURRENT)), Entry(Song("a.mp3")));
}

// The file names (without extension) the current song takes while the
// deck, stopped, is stepped count times by step ("next" or "prev").
std::vector<std::string> Walk(const char* step, int count) {
    // Holds the song reached after each step, without the one the walk starts from. A caller who
    // wants the whole round has to put the starting song in front.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        RunSteps(step);
        const std::string state = StateText();
        // The 4 skips "cur=", and one character is taken after it: "STOPPED 2/2 [a b] cur=b" gives
        // "b". Songs therefore need one-letter names in the tests that use this; an empty queue
        // gives "-".
        names.push_back(state.substr(state.find("cur=") + 4, 1));
    }
    return names;
}

// The current song's letter, cut from the state text as in Walk, or "-" when the queue is empty.
std::string Current() {
    const std::string state = StateText();
    return state.substr(state.find("cur=") + 4, 1);
}

// Shuffle: each song once a round, from the current one, in a random order;
// Previous goes back along it; a song that joins comes in the same round.
TEST_F(PlayingTest, ShufflePlaysEachSongOnceARoundAndPreviousGoesBack) {
    // Keeps the deck stopped, so that each "next" or "prev" changes the current song at once, with
    // no player's report to wait for.
    GenOptions.fAutoPlay = OFF;
    RunSteps("add a; add b; add c; add d; add e; add f; shuffle on");
    ASSERT_EQ(Current(), "a");
    // Five steps from a are enough to meet the other five songs if none comes twice.
    std::vector<std::string> forth = Walk("next", 5);
    std::vector<std::string> round = forth;
    // Walk leaves out its starting song, so a is added to make the round complete.
    round.insert(round.begin(), "a");
    std::vector<std::string> sorted = round;
    std::sort(sorted.begin(), sorted.end());
    // The order is random, so the sorted names are compared: equality means that each of the six
    // songs came exactly once.
    EXPECT_EQ(sorted, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}))
        << "one round: " << ::testing::PrintToString(round);
    // A sixth step has nowhere to go, as Repeat is off, and must leave the round's last song
    // current.
    RunSteps("next");
    EXPECT_EQ(Current(), round.back()) << "without Repeat a round ends at its last song";
    // sQueCur stays the place in the queue's own order, counted from 1, and not the place in the
    // shuffled round. If the round ended at d, find gives 3 and the position is 4.
    EXPECT_EQ(sQueCur, static_cast<LONG>(std::string("abcdef").find(round.back()) + 1));

    std::vector<std::string> back = Walk("prev", 5);
    // Starts one past rbegin() because the deck already stands on the round's last song. For the
    // round a c e b f d, five steps back have to give f b e c a.
    std::vector<std::string> expected(round.rbegin() + 1, round.rend());
    EXPECT_EQ(back, expected);
    // a began the round, so there is nothing before it and the step changes nothing.
    RunSteps("prev");
    EXPECT_EQ(Current(), "a");

    // Rounds differ: six songs have 120 orders from a.
    std::set<std::vector<std::string>> orders{forth};
    RunSteps("repeat all");
    for (int i = 0; i < 4; ++i) {
        // Turning shuffle off and on again draws a new round from the current song. The orders are
        // comparable only if that song is a each time.
        RunSteps("shuffle off; shuffle on");
        orders.insert(Walk("next", 5));
        // Five steps back undo the walk and bring the deck to a again for the next draw.
        RunSteps("prev; prev; prev; prev; prev");
    }
    // One differing round out of five is enough. If the 120 orders are equally likely, all five
    // agree by chance once in 120 to the fourth power, about 207 million runs.
    EXPECT_GT(orders.size(), 1u) << "five rounds in the same order";
}

TEST_F(PlayingTest, SongsThatJoinAShuffledQueueJoinTheRound) {
    GenOptions.fAutoPlay = OFF;
    // After "next" the deck is on the round's second song, with one of the first three still to
    // come when x and y join.
    RunSteps("add a; add b; add c; shuffle on; next");
    std::vector<std::string> round{"a", Current()};
    RunSteps("add x; add y");
    // Three songs are left: the remaining one of a, b and c, and the two new ones. Their order
    // among themselves does not matter here.
    for (const std::string& name : Walk("next", 3)) round.push_back(name);
    // One step more must not move the deck. If it did, a song would have been given a second place
    // in the round or the round would have gone on.
    RunSteps("next");
    EXPECT_EQ(Current(), round.back()) << "the round has five songs";
    std::sort(round.begin(), round.end());
    EXPECT_EQ(round, (std::vector<std::string>{"a", "b", "c", "x", "y"}));
}

// With Repeat all, round follows round, each of every song once, and no
// song plays twice in a row where one round meets the next.
TEST_F(PlayingTest, RepeatAllWithShuffleGoesOnRoundAfterRound) {
    GenOptions.fAutoPlay = OFF;
    RunSteps("repeat all; add a; add b; add c; shuffle on");
    std::vector<std::string> played{Current()};
    // The starting song and 29 steps make 30 entries, which is ten full rounds of three, so the
    // slices taken below end exactly at the end of the list.
    for (const std::string& name : Walk("next", 29)) played.push_back(name);
    for (size_t round = 0; round < played.size(); round += 3) {
        std::set<std::string> songs(played.begin() + round, played.begin() + round + 3);
        // A set drops duplicates, so a size of 3 means that the slice holds three different songs,
        // the whole queue.
        EXPECT_EQ(songs.size(), 3u) << "round " << round / 3 << " of " << ::testing::PrintToString(played);
    }
    // adjacent_find returns end() when no two neighbours are equal. Within a round the check above
    // has already shown this, so what it adds is the seams, such as entries 2 and 3.
    EXPECT_EQ(std::adjacent_find(played.begin(), played.end()), played.end())
        << ::testing::PrintToString(played);
}

// The same rule with songs that really play: the deck moves on when a player ends, reports and the
// next one is launched, instead of by "next" on a stopped deck.
TEST_F(PlayingTest, AShuffledQueuePlaysEachSongOnceThenEnds) {
    RunSteps("shuffle on; add a; add b; add c; launch");
    // Three songs are noted in all, so a set equal to a, b and c also shows that none of them
    // played twice.
    std::set<std::string> played{Current()};
    RunSteps("end; report; launch");
    played.insert(Current());
    RunSteps("end; report; launch");
    played.insert(Current());
    EXPECT_EQ(played, (std::set<std::string>{"a", "b", "c"}));
    g_display.clear();
    // The round is used up and Repeat is off, so the end of the third song empties the queue, as
    // the end of an unshuffled queue does.
    RunSteps("end; report");
    EXPECT_EQ(StateText(), "EMPTY 0/0 [] cur=-");
}

// Whether the player process is held (state T), waiting for it.
bool PlayerHeld(long pid, bool held) {
    return PumpUntil([&] {
        const std::optional<plat::ProcessEntry> entry = plat::ReadProcess(static_cast<pid_t>(pid));
        // The inner comparison is matched against held, so one condition serves both directions. A
        // process that is no longer listed satisfies neither, so a player that has died does not
        // pass for one that was let go.
        return entry && (entry->state == 'T') == held;
    });
}

// A held player really stands still, and whatever ends it while it is held
// lets it handle its SIGTERM, as it would while playing.
TEST_F(PlayingTest, APausedPlayerIsHeldAndEndsByItsTermination) {
    struct EndCase {
        const char* name;
        // Just the last case needs No Queuing, since there the added song itself has to push out
        // the held one.
        ULONG newAction;
        const char* setup;  // leaves the held song's player the last one started
        const char* end;    // ends it while held, and starts what follows
    };
    // The cases run one after another on the same fixture and queue, so each has to leave the
    // queue empty for the next.
    const EndCase cases[] = {
        {"stop", APPEND, "add a; add b; launch", "stop; report"},
        {"next", APPEND, "add a; add b; launch", "next; report; launch"},
        {"previous", APPEND, "add a; add b; launch; next; report; launch", "prev; report; launch"},
        {"a song that replaces the queue", NO_QUEUING, "add a; launch", "add b; report; launch"},
    };
    GenOptions.fAutoPlay = ON;
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        GenOptions.fNewAction = c.newAction;
        RunSteps(c.setup);
        ASSERT_FALSE(HasFatalFailure());
        // The index is kept because the end steps may start another player, after which the last
        // run would no longer be the held one.
        const size_t held = Runs().size() - 1;
        const long pid = Runs()[held].pid;

        RunSteps("pause");
        // SongPaused() tells what the controller believes; the process table below tells whether
        // the player has really stopped running.
        EXPECT_TRUE(SongPaused());
        ASSERT_TRUE(PlayerHeld(pid, true));
        // Lets the player go and then holds it again, so that it is ended after a full pause and
        // release and not just after its first pause.
        RunSteps("pause");
        EXPECT_FALSE(SongPaused());
        ASSERT_TRUE(PlayerHeld(pid, false));
        RunSteps("pause");
        ASSERT_TRUE(PlayerHeld(pid, true));

        RunSteps(c.end);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_FALSE(SongPaused());
        // A process stopped by a signal does not act on SIGTERM until it is continued. "term"
        // therefore shows that the player was let go as well as told to end, and could run its
        // handler.
        EXPECT_EQ(Runs()[held].stopHow, "term") << "the held player did not get to handle its SIGTERM";
        // Empties the queue for the next case, whose first add starts a song only in an empty
        // queue. When stopped, one Stop does it. When the following song plays, the first Stop
        // ends it, its report is taken in, and the second Stop empties the queue.
        RunSteps(Status == QSTAT_STOPPED ? "stop" : "stop; report; stop");
        ASSERT_FALSE(HasFatalFailure());
    }
}

// Far more songs than a 16-bit count holds: the counts keep going, and the
// display is never sent a negative one.
TEST_F(PlayingTest, CountsDoNotWrapInALongQueue) {
    // The deck has to stay stopped, so that QCMD_NEXT moves the current song at once, thousands of
    // times, without a player being started.
    GenOptions.fAutoPlay = 0;
    const std::string entry = Entry(Song("a.mp3"));
    // Above 32767, the largest signed 16-bit value. A count cut to 16 bits would turn 40000 into
    // -25536, which the checks below would notice.
    constexpr LONG kSongs = 40000;
    // The same file is added again and again; the count must still rise by one for each entry.
    for (LONG i = 0; i < kSongs; ++i) Send(QCMD_ADD, entry.c_str());
    EXPECT_EQ(sQueSize, kSongs);
    // Starts at 1 because the first song is already current: 39,999 steps lead from position 1 to
    // 40,000.
    for (LONG i = 1; i < kSongs; ++i) Send(QCMD_NEXT);
    EXPECT_EQ(sQueCur, kSongs);
    std::string lastPosition;
    for (const std::string& message : g_display) {
        // rfind with position 0 can match only at the very start, so this is a test for the
        // prefix.
        if (message.rfind("QUECUR ", 0) == 0 || message.rfind("QUETOT ", 0) == 0) {
            // Both prefixes are seven characters long with their space, so substr(7) is the
            // number. The check is fatal to stop at the first bad message instead of reporting
            // thousands.
            ASSERT_GE(std::stoi(message.substr(7)), 0) << message;
        }
        if (message.rfind("QUECUR ", 0) == 0) lastPosition = message;
    }
    // The controller's own position is 40,000, but the display is sent no more than 32767: the
    // number is held at that limit instead of wrapping.
    EXPECT_EQ(lastPosition, "QUECUR 32767");
}

}  // namespace
}  // namespace playing
