#pragma once
// The favourites client: the signed-in user's favourite counts per question subject, one page of
// favourite questions, removal, adding a question, and the most-favourited ranking. Adding and
// removing run without the progress overlay (the answering screen toggles while the user reads);
// the others show it.
#include <memory>
#include <string>
#include <vector>

#include "core/net/ApiClient.h"
#include "core/net/FavoriteService.h"
#include "platform/os/Value.h"

class MyFavoriteDelegate {
public:
    virtual ~MyFavoriteDelegate() = default;
    virtual void didFavourInfo(bool ok, const os::Value& json) {}
    virtual void didGetTests(bool ok, const os::Value& json) {}
    virtual void didCancelToFavIDs(bool ok, const os::Value& json) {}
    virtual void didAddfavour(bool ok, const os::Value& json) {}
    virtual void didFavourRank(bool ok, const os::Value& json) {}
};

class MyFavorite : public ApiClient<MyFavoriteDelegate> {
public:
    std::shared_ptr<FavoriteService> favoriteService;

    // GET "1.0/json/favour/FavourInfo/<subject>": [{"Sbjid", "Subject1", "TestNum"}]; reports
    // didFavourInfo, YES when "Body" holds an element.
    void favourInfo(const std::string& subject);
    // GET "1.0/json/favour/gettest/<subject>/<sbjid>/<size>/<page>/<order>", each value one
    // segment; reports didGetTests, YES when "Body" has a "Name" that is not null. The reply goes
    // to the delegate also when "Body" is null, so an empty answer is told from a lost one.
    void getFavourInfo(const std::string& subject, const std::string& sbjid, const std::string& pageSize,
                       const std::string& pageIndex, const std::string& timeOrder);
    // GET "1.0/json/favour/CancelToFavIDs/<subject>/<ids>", the ids without repeats joined by ","
    // into one segment; reports didCancelToFavIDs with ServerReply::bodyIsTrue.
    void cancelToFavIDs(const std::string& subject, const std::vector<std::string>& ids);
    // POST of json (the caller's text, sent unchanged) to "1.0/json/favour/addfavour"; reports
    // didAddfavour with addRule.
    void addfavour(const std::string& json);
    // GET "1.0/json/favour/GetFavourRank/<subject>"; reports didFavourRank with favourRankRule. A
    // null "Body" (nothing favourited yet) is a success whose "Message" is the "nodataMessage" text.
    void favourRank(const std::string& subject);

    // Adding answers "Body" false for success, the reverse of removing; a reply without "Body"
    // succeeds too.
    static bool addRule(const os::Value& reply);
    static bool pageRule(const os::Value& reply);
    static bool favourRankRule(const os::Value& reply);
};
