#include "core/net/MyFavorite.h"

#include <algorithm>

#include "core/net/ServerApi.h"

bool MyFavorite::addRule(const os::Value& reply) {
    const os::Value& body = reply["Body"];
    if (body.isNone()) return true;
    return !body.isNull() && !body.boolValue();
}

void MyFavorite::addfavour(const std::string& json) {
    favoriteService = std::make_shared<FavoriteService>();
    favoriteService->setFinishedBlock(report(&MyFavoriteDelegate::didAddfavour, addRule));
    favoriteService->doPostAddfavour(ServerApi::apiUrl("1.0/json/favour/addfavour"), json);
}

void MyFavorite::cancelToFavIDs(const std::string& subject, const std::vector<std::string>& ids) {
    std::vector<std::string> unique;
    for (const auto& id : ids)
        if (std::find(unique.begin(), unique.end(), id) == unique.end()) unique.push_back(id);
    std::string joined;
    for (const auto& id : unique) joined += (joined.empty() ? "" : ",") + id;
    favoriteService = std::make_shared<FavoriteService>();
    favoriteService->setFinishedBlock(report(&MyFavoriteDelegate::didCancelToFavIDs, ServerReply::bodyIsTrue));
    favoriteService->getCancelToFavIDs(ServerApi::apiUrl("1.0/json/favour/CancelToFavIDs/%@/%@", {subject, joined}));
}
