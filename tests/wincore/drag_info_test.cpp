// Drag information for drops of local files: container and source names,
// cut reads, and handles that stop working once destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window/presenter.h"
#include "platform/window.h"

namespace {

// Builds drag information from local paths and reads it back through the Drg calls a receiver
// would use. Name asks for a name's length first and then reads it into a buffer one byte longer,
// for the terminator, expecting both calls to agree. The first test follows one object from
// building to destruction; the second reads a name into buffers too small for it.
std::string Name(HSTR hstr) {
    std::string s(DrgQueryStrNameLen(hstr), '\0');
    std::vector<char> buffer(s.size() + 1);
    EXPECT_EQ(DrgQueryStrName(hstr, static_cast<ULONG>(buffer.size()), buffer.data()), s.size());
    return buffer.data();
}

TEST(DragInfo, EachFileSplitsIntoItsDirectoryWithASlashAndItsBareName) {
    const struct {
        const char* path;
        const char* container;
        const char* source;
    } cases[] = {
        {"/music/old songs/a tune.mp3", "/music/old songs/", "a tune.mp3"},
        {"/top.wav", "/", "top.wav"},
        {"/dir/Grüße.ogg", "/dir/", "Grüße.ogg"},
    };
    std::vector<std::string> paths;
    for (const auto& c : cases) paths.push_back(c.path);
    PDRAGINFO info = plat::MakeDragInfo(paths, 77, 5, 6);
    ASSERT_NE(info, nullptr);
    ASSERT_TRUE(DrgAccessDraginfo(info));
    ASSERT_EQ(DrgQueryDragitemCount(info), std::size(cases));
    EXPECT_EQ(info->xDrop, 5);
    EXPECT_EQ(info->yDrop, 6);
    for (ULONG i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        PDRAGITEM item = DrgQueryDragitemPtr(info, i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Name(item->hstrContainerName), cases[i].container);
        EXPECT_EQ(Name(item->hstrSourceName), cases[i].source);
    }
    EXPECT_EQ(DrgQueryDragitemPtr(info, std::size(cases)), nullptr);
    // The receiver's free only marks it done; the module destroys it.
    EXPECT_TRUE(DrgFreeDraginfo(info));
    EXPECT_TRUE(DrgAccessDraginfo(info));
    // Copied out now, because the item that holds the handle must not be read once the drag
    // information is destroyed.
    const HSTR name = DrgQueryDragitemPtr(info, 0)->hstrSourceName;
    plat::DestroyDragInfo(info);
    EXPECT_FALSE(DrgAccessDraginfo(info));
    EXPECT_EQ(DrgQueryDragitemCount(info), 0u);
    EXPECT_EQ(DrgQueryStrNameLen(name), 0u);
}

TEST(DragInfo, AShortBufferGetsACutTerminatedName) {
    PDRAGINFO info = plat::MakeDragInfo({"/d/abcdef"}, 1, 0, 0);
    const HSTR source = DrgQueryDragitemPtr(info, 0)->hstrSourceName;
    // Filled with x so that a terminator found later was written by the call. Four bytes hold abc
    // and the zero, and the returned 3 leaves the zero out.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(DrgQueryStrName(source, sizeof buffer, buffer), 3u);
    EXPECT_STREQ(buffer, "abc");
    // With a size of 0 not even a terminator is written, so abc is still there.
    EXPECT_EQ(DrgQueryStrName(source, 0, buffer), 0u);
    EXPECT_STREQ(buffer, "abc");
    plat::DestroyDragInfo(info);
}

}  // namespace
