/*
 * Builds each favourites operation in the same way: a fresh FavoriteService for the call, a
 * finished block from report that judges the reply by one rule for the named delegate callback,
 * then the request on a URL built by ServerApi. A new call replaces favoriteService, but an
 * earlier request keeps its own service and this client alive until it ends.
 */
#include "core/net/MyFavorite.h"

#include "core/net/RecordRules.h"
#include "core/net/ServerApi.h"

bool MyFavorite::addRule(const os::Value& reply) {
    const os::Value& body = reply["Body"];
    // A reply with no "Body" counts as added; a present "Body" succeeds only when it is not null
    // and reads false.
    if (body.isNone()) return true;
    return !body.isNull() && !body.boolValue();
}

bool MyFavorite::pageRule(const os::Value& reply) {
    const os::Value& body = reply["Body"];
    // A null "Body", or one without a non-null "Name", fails the page, yet the reply still reaches
    // the delegate.
    return !body.isNull() && body.isObject() && !body["Name"].isNoneOrNull();
}

bool MyFavorite::favourRankRule(const os::Value& reply) {
    const os::Value& body = reply["Body"];
    // Here a null "Body" means nothing is favourited yet, and it succeeds; the reply judged is the
    // one markNoData has already adapted.
    if (body.isNull()) return true;
    return body.isObject() && !body["Name"].isNoneOrNull();
}

void MyFavorite::favourInfo(const std::string& subject) {
    favoriteService = std::make_shared<FavoriteService>();
    favoriteService->setFinishedBlock(report(&MyFavoriteDelegate::didFavourInfo, ServerReply::bodyHasItems));
    favoriteService->getFavourList(ServerApi::apiUrl("1.0/json/favour/FavourInfo/%@", {subject}));
}

void MyFavorite::getFavourInfo(const std::string& subject, const std::string& sbjid, const std::string& pageSize,
                               const std::string& pageIndex, const std::string& timeOrder) {
    favoriteService = std::make_shared<FavoriteService>();
    favoriteService->setFinishedBlock(report(&MyFavoriteDelegate::didGetTests, pageRule));
    favoriteService->getFavourInfo(
        ServerApi::apiUrl("1.0/json/favour/gettest/%@/%@/%@/%@/%@", {subject, sbjid, pageSize, pageIndex, timeOrder}));
}

void MyFavorite::cancelToFavIDs(const std::string& subject, const std::vector<std::string>& ids) {
    favoriteService = std::make_shared<FavoriteService>();
    favoriteService->setFinishedBlock(report(&MyFavoriteDelegate::didCancelToFavIDs, ServerReply::bodyIsTrue));
    favoriteService->getCancelToFavIDs(
        ServerApi::apiUrl("1.0/json/favour/CancelToFavIDs/%@/%@", {subject, records::joinIdsOnce(ids)}));
}

void MyFavorite::addfavour(const std::string& json) {
    favoriteService = std::make_shared<FavoriteService>();
    favoriteService->setFinishedBlock(report(&MyFavoriteDelegate::didAddfavour, addRule));
    favoriteService->doPostAddfavour(ServerApi::apiUrl("1.0/json/favour/addfavour"), json);
}

void MyFavorite::favourRank(const std::string& subject) {
    favoriteService = std::make_shared<FavoriteService>();
    favoriteService->setFinishedBlock(report(&MyFavoriteDelegate::didFavourRank, favourRankRule, records::markNoData));
    favoriteService->getFavourRank(ServerApi::apiUrl("1.0/json/favour/GetFavourRank/%@", {subject}));
}
