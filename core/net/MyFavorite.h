#pragma once
// The favourites client: adding a question to the signed-in user's favourites and removing it.
// Neither request shows the progress overlay.
#include <memory>
#include <string>
#include <vector>

#include "core/net/ApiClient.h"
#include "core/net/FavoriteService.h"
#include "platform/os/Value.h"

class MyFavoriteDelegate {
public:
    virtual ~MyFavoriteDelegate() = default;
    virtual void didAddfavour(bool ok, const os::Value& json) {}
    virtual void didCancelToFavIDs(bool ok, const os::Value& json) {}
};

class MyFavorite : public ApiClient<MyFavoriteDelegate> {
public:
    std::shared_ptr<FavoriteService> favoriteService;

    // POST of json (the caller's text, sent unchanged) to "1.0/json/favour/addfavour"; reports
    // didAddfavour with addRule.
    void addfavour(const std::string& json);
    // GET "1.0/json/favour/CancelToFavIDs/<subject>/<ids>", the ids without repeats joined by ","
    // into one segment; reports didCancelToFavIDs with ServerReply::bodyIsTrue.
    void cancelToFavIDs(const std::string& subject, const std::vector<std::string>& ids);

    // Adding answers "Body" false for success, the reverse of removing; a reply without "Body"
    // succeeds too.
    static bool addRule(const os::Value& reply);
};
