/*
 * Passes the playback state and the offer of media controls on to the toolkit, but never loads it
 * for that. The last state is remembered even while no toolkit is there, and a later offer hands
 * it over, so the two calls may come in either order.
 */
#include "platform/media_controls.h"

#include "platform/window/presenter.h"

namespace {

// The state last given, kept for an offer made after it.
plat::MediaState& LastState() {
    static plat::MediaState state;
    return state;
}

// What the state tells of the song itself and of the time it has played.
void SetSongMetadata(const MEDIASTATE& given, plat::MediaState& state) {
    state.title = given.pszTitle ? given.pszTitle : "";
    state.artist = given.pszArtist ? given.pszArtist : "";
    state.album = given.pszAlbum ? given.pszAlbum : "";
    state.lengthMs = given.ulLengthMs;
    // Every negative position becomes -1 and counts as not running: -500 with fPositionRuns set is
    // stored as -1 and false.
    state.positionMs = given.lPositionMs < 0 ? -1 : given.lPositionMs;
    state.positionRuns = given.lPositionMs >= 0 && given.fPositionRuns;
}

}  // namespace

void PlatOfferMediaControls(HWND hwnd, ULONG msg, PCSZ pszName, PCSZ pszIdentity) {
    if (plat::Presenter* p = plat::ToolkitIfLoaded()) {
        p->offerMediaControls(hwnd, msg, pszName ? pszName : "", pszIdentity ? pszIdentity : "", LastState());
    }
}

void PlatSetMediaState(const MEDIASTATE* pState) {
    if (!pState) return;
    plat::MediaState state;
    state.status = pState->ulStatus;
    state.file = pState->pszFile ? pState->pszFile : "";
    state.track = pState->ulTrack;
    state.canNext = pState->fCanNext;
    state.canPrevious = pState->fCanPrevious;
    state.canPlay = pState->fCanPlay;
    state.canPause = pState->fCanPause;
    SetSongMetadata(*pState, state);
    state.shuffle = pState->fShuffle;
    state.loop = pState->ulLoop;
    // An unchanged state stops here and does not reach the toolkit again.
    if (state == LastState()) return;
    // Stored before the toolkit is looked for, so that a state set too early is kept for the next
    // offer.
    LastState() = state;
    if (plat::Presenter* p = plat::ToolkitIfLoaded()) p->showMediaState(state);
}
