/*
 * Checks ReportTree against a plain list model under random adds and removals, then checks key
 * uniqueness and renames, text round trips and first-match text lookups, and the observer events
 * sent singly and in locked batches. Reference works every answer out by a linear scan, so the
 * tree's own answers can be compared with it at every step. Recorder turns each observer callback
 * into a string. For AboutToRemove it reads the row from the tree, so the row is the one the entry
 * holds before it goes.
 */
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "report/ReportTree.h"

namespace vl::report {
namespace {

// A plain model of the same tree to compare against: positions and rows recomputed by scanning.
struct Reference {
    // One entry as it was added; live goes false when the entry or any ancestor is removed, and
    // items keep their add order.
    struct Item {
        EntryId id;
        EntryId parent;
        std::string text;
        bool live;
    };
    std::vector<Item> items;

    // Live ids in add order; the test treats this as the tree's position order, with position 1
    // for the first.
    std::vector<EntryId> Live() const
    {
        std::vector<EntryId> out;
        for (const auto& i : items)
            if (i.live) out.push_back(i.id);
        return out;
    }
    // Live children in add order, so index r is the row that Child and RowOf must agree on.
    std::vector<EntryId> ChildrenOf(EntryId parent) const
    {
        std::vector<EntryId> out;
        for (const auto& i : items)
            if (i.live && i.parent == parent) out.push_back(i.id);
        return out;
    }
    // Marks the entry dead, then recurses into every live child, so a whole subtree goes, as
    // Remove in the tree is expected to do.
    void Kill(EntryId id)
    {
        for (auto& i : items)
            if (i.id == id) i.live = false;
        for (auto& i : items)
            if (i.live && i.parent == id) Kill(i.id);
    }
};

TEST(ReportTree, PositionsRowsAndLookupsFollowRandomAddsAndRemovals)
{
    ReportTree tree;
    Reference ref;
    std::mt19937 random(7);
    const EntryId root = tree.Add(kNoEntry, "keyALL", "[Scan Results]", 1);
    ref.items.push_back({root, kNoEntry, "[Scan Results]", true});

    for (int step = 0; step < 1500; ++step) {
        const std::vector<EntryId> live = ref.Live();
        // About two steps in three add under a random live parent; with fewer than three live
        // entries the step always adds, so removals never empty the tree.
        if (random() % 3 != 0 || live.size() < 3) {
            const EntryId parent = live[random() % live.size()];
            // Texts repeat so that "the first entry with this text" is exercised.
            const std::string text = "C:\\f" + std::to_string(random() % 50);
            const EntryId id = tree.Add(parent, "k" + std::to_string(step), text, 13);
            ref.items.push_back({id, parent, text, true});
        } else {
            // Index 1 onward skips the root: it was added first and is never removed, so it is
            // always live[0].
            const EntryId victim = live[1 + random() % (live.size() - 1)];
            tree.Remove(victim);
            ref.Kill(victim);
        }

        const std::vector<EntryId> expected = ref.Live();
        ASSERT_EQ(tree.Count(), int32_t(expected.size()));
        // Samples about twenty positions per step with stride 1 + size/20; for example, 45 live
        // entries give stride 3, checking positions 1, 4, ..., 43.
        for (size_t p = 0; p < expected.size(); p += 1 + expected.size() / 20) {
            ASSERT_EQ(tree.AtPosition(int32_t(p + 1)), expected[p]) << "step " << step;
            ASSERT_EQ(tree.PositionOf(expected[p]), int32_t(p + 1));
            const std::vector<EntryId> kids = ref.ChildrenOf(expected[p]);
            ASSERT_EQ(tree.ChildCount(expected[p]), int(kids.size()));
            ASSERT_EQ(tree.Children(expected[p]), kids);
            for (size_t r = 0; r < kids.size(); ++r) {
                ASSERT_EQ(tree.Child(expected[p], int(r)), kids[r]);
                ASSERT_EQ(tree.RowOf(kids[r]), int(r));
            }
        }
        // The probe cycles through all 50 texts; the expected answer is the first live entry in
        // position order with that text, or kNoEntry if there is none.
        const std::string probe = "C:\\f" + std::to_string(step % 50);
        EntryId first = kNoEntry;
        for (EntryId id : expected)
            if (tree[id].text == probe) {
                first = id;
                break;
            }
        ASSERT_EQ(tree.FindText(probe), first);
    }
    // Positions are 1-based, so 0 and one past Count both find nothing.
    EXPECT_EQ(tree.AtPosition(0), kNoEntry);
    EXPECT_EQ(tree.AtPosition(tree.Count() + 1), kNoEntry);
}

TEST(ReportTree, KeysAreUniqueAndFollowRenames)
{
    ReportTree tree;
    const EntryId a = tree.Add(kNoEntry, "fil1=", "C:\\a", 13);
    const EntryId b = tree.Add(kNoEntry, "fil2=", "C:\\b", 13);
    // A duplicate key throws std::invalid_argument on Add and on SetKey alike.
    EXPECT_THROW(tree.Add(kNoEntry, "fil1=", "C:\\c", 13), std::invalid_argument);
    EXPECT_THROW(tree.SetKey(b, "fil1="), std::invalid_argument);
    // After a rename only the new key finds the entry, and the old key is free again.
    tree.SetKey(a, "fil1=070");
    EXPECT_EQ(tree.FindKey("fil1=070"), a);
    EXPECT_EQ(tree.FindKey("fil1="), kNoEntry);
    // A removed entry's key can be used again.
    tree.Remove(b);
    EXPECT_EQ(tree.FindKey("fil2="), kNoEntry);
    EXPECT_NO_THROW(tree.Add(kNoEntry, "fil2=", "C:\\d", 13));
}

TEST(ReportTree, TextsComeBackWholeAndLookupsFollowRenames)
{
    ReportTree tree;
    // Texts of every shape: a folder shared by several entries, none, only a folder, empty.
    const std::vector<std::string> texts = {"C:\\Temp\\a.tmp", "C:\\Temp\\b.tmp", "[Scan Results]",
                                            "C:\\Temp\\", "", "C:\\Temp\\a.tmp", "D:\\x\\Temp\\a.tmp"};
    std::vector<EntryId> ids;
    for (size_t i = 0; i < texts.size(); ++i) ids.push_back(tree.Add(kNoEntry, "k" + std::to_string(i), texts[i], 13));
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(tree[ids[i]].text, texts[i]) << i;
    EXPECT_EQ(tree.FindText("C:\\Temp\\a.tmp"), ids[0]);
    EXPECT_EQ(tree.FindText(""), ids[4]);
    EXPECT_EQ(tree.FindText("C:\\Temp\\"), ids[3]);
    // Lookup compares whole texts, so a folder without its trailing separator matches nothing.
    EXPECT_EQ(tree.FindText("C:\\Temp"), kNoEntry);

    // The first of a text moves away: the next one with that text is found, and the new text.
    tree.SetText(ids[0], "C:\\Other\\a.tmp");
    EXPECT_EQ(tree[ids[0]].text, "C:\\Other\\a.tmp");
    EXPECT_EQ(tree.FindText("C:\\Temp\\a.tmp"), ids[5]);
    EXPECT_EQ(tree.FindText("C:\\Other\\a.tmp"), ids[0]);
    // Back again: it is the first once more; gone: the lookups pass it over.
    tree.SetText(ids[0], "C:\\Temp\\a.tmp");
    EXPECT_EQ(tree.FindText("C:\\Temp\\a.tmp"), ids[0]);
    EXPECT_EQ(tree.FindText("C:\\Other\\a.tmp"), kNoEntry);
    tree.Remove(ids[0]);
    EXPECT_EQ(tree.FindText("C:\\Temp\\a.tmp"), ids[5]);
    EXPECT_EQ(tree.FindKey("k0"), kNoEntry);
    // A removed id can still be indexed and reads back empty; only an id past those handed out
    // throws.
    EXPECT_EQ(tree[ids[0]].text, "");
    EXPECT_EQ(tree[ids[0]].key, "");
    EXPECT_THROW(tree[EntryId(texts.size())], std::out_of_range);

    // A cleared tree starts again from nothing.
    tree.Clear();
    EXPECT_EQ(tree.FindText("C:\\Temp\\b.tmp"), kNoEntry);
    const EntryId again = tree.Add(kNoEntry, "k1", "C:\\Temp\\b.tmp", 13);
    EXPECT_EQ(tree.FindKey("k1"), again);
    EXPECT_EQ(tree[again].text, "C:\\Temp\\b.tmp");
}

struct Recorder : ReportTreeObserver {
    std::vector<std::string> events;
    const ReportTree* tree = nullptr;
    void AboutToAdd(EntryId, int row) override { events.push_back("add@" + std::to_string(row)); }
    void Changed(EntryId) override { events.push_back("changed"); }
    void AboutToRemove(EntryId id) override { events.push_back("remove@" + std::to_string(tree->RowOf(id))); }
    void Removed(EntryId) override { events.push_back("removed"); }
    void AboutToReset() override { events.push_back("about to reset"); }
    void Reset() override { events.push_back("reset"); }
    void ContentChanged() override { events.push_back("content"); }
};

TEST(ReportTree, ReportsSingleChangesAndOneResetPerLockedBatch)
{
    ReportTree tree;
    Recorder recorder;
    recorder.tree = &tree;
    tree.SetObserver(&recorder);
    const EntryId root = tree.Add(kNoEntry, "keyALL", "[Scan Results]", 1);
    const EntryId a = tree.Add(root, "fil1=", "C:\\a", 13);
    tree.Add(root, "fil2=", "C:\\b", 13);
    tree.SetPicture(a, 4);
    tree.Remove(a);
    // Each add reports the row the new entry will take: the root at 0, a at 0 under it, and b at
    // 1. Removing a reports row 0, read while a is still there.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"add@0", "add@0", "add@1", "changed", "remove@0", "removed"}));

    recorder.events.clear();
    // Under the lock the 1000 adds give one "about to reset" before any unlock, and the matching
    // "reset" waits for the outermost unlock.
    tree.LockUpdates();
    for (int i = 0; i < 1000; ++i) tree.Add(root, "x" + std::to_string(i), "C:\\x", 13);
    tree.LockUpdates();   // nested locks end at the outer unlock
    tree.UnlockUpdates();
    EXPECT_EQ(recorder.events, std::vector<std::string>{"about to reset"});
    tree.UnlockUpdates();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"about to reset", "reset"}));
    // The 1000 new children plus b, which is still there.
    EXPECT_EQ(tree.ChildCount(root), 1001);

    // A batch that only changes entries keeps the view's structure; an empty batch says nothing.
    recorder.events.clear();
    tree.LockUpdates();
    tree.UnlockUpdates();
    tree.LockUpdates();
    for (EntryId id : tree.Children(root)) tree.SetPicture(id, 4);
    tree.UnlockUpdates();
    EXPECT_EQ(recorder.events, std::vector<std::string>{"content"});

    // Changes followed by a removal: the removal decides, and the reset comes before it.
    recorder.events.clear();
    tree.LockUpdates();
    // One picture change, then two removals at row 1, the second removing what had been row 2; the
    // structural change wins, so no "content" event is sent.
    tree.SetPicture(tree.Child(root, 0), 5);
    tree.Remove(tree.Child(root, 1));
    tree.Remove(tree.Child(root, 1));
    tree.UnlockUpdates();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"about to reset", "reset"}));

    recorder.events.clear();
    // Clear outside any lock still reports as a reset pair.
    tree.Clear();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"about to reset", "reset"}));
}

} // namespace
} // namespace vl::report
