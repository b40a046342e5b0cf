#pragma once
// "myFavoritesDetail": the signed-in user's favourite questions of one question subject, a server
// page at a time (see RecordPageViewController). A removal runs without the overlay, so the list
// stays usable meanwhile; paging, the jump, browsing and further removals wait for its reply.
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/MyFavorite.h"
#include "records/study/RecordPageViewController.h"

class MyFavoritesDetailViewController : public RecordPageViewController, public MyFavoriteDelegate {
public:
    static constexpr const char* kIdentifier = "myFavoritesDetail";

    // The opener's question subject.
    struct Setup {
        std::string softEName{};
        std::string chaptName{};  // the subject's name, the title
        std::string sbjid{};
        std::int64_t testsCount = 0;
    };
    void setUp(Setup entry);

    // Makes the screen for a FavouriteSubjectRow ({"Sbjid", "TestNum", "Subject1"}) and pushes it.
    static void open(ui::ViewController& opener, const std::string& subject, const os::Value& row);

    void viewWillAppear(bool animated) override;
    void didGetTests(bool ok, const os::Value& json) override;
    void didCancelToFavIDs(bool ok, const os::Value& json) override;

protected:
    const Texts& texts() const override;
    std::string listTitle() const override { return chaptName_; }
    bool requestPage() override;
    void requestRemoval() override;
    void pageFailed(const os::Value& json) override;

private:
    std::string chaptName_;
    std::int64_t timeOrder_ = 0;
    std::shared_ptr<MyFavorite> myFavoriteBll_;
};
