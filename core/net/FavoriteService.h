/*
 * Gives the favourite operations their transport: the list, info and rank reads show the progress
 * overlay, while cancelling and adding run without it.
 */
#pragma once
// Favourites.
#include <string>

#include "core/net/AbstractService.h"

class FavoriteService : public AbstractService {
public:
    void getFavourList(const std::string& url) { doGetRequest(url, true); }
    void getFavourInfo(const std::string& url) { doGetRequest(url, true); }
    void getFavourRank(const std::string& url) { doGetRequest(url, true); }
    void getCancelToFavIDs(const std::string& url) { doGetRequest(url, false); }
    void doPostAddfavour(const std::string& url, const std::string& json) { doPostRequest(url, json, false); }
};
