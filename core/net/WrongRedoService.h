/*
 * Maps each wrong-answer operation to a GET that shows the overlay. WrongRedo picks one through a
 * member pointer, so every method must keep the signature void(const std::string&).
 */
#pragma once
// Wrong-answer records: lists, tests in three orders, removal and ranking.
#include <string>

#include "core/net/AbstractService.h"

class WrongRedoService : public AbstractService {
public:
    void getSubjectInfoList(const std::string& url) { doGetRequest(url, true); }
    void getListToTime(const std::string& url) { doGetRequest(url, true); }
    void getListToErrorCount(const std::string& url) { doGetRequest(url, true); }
    void getTestToSbjIds(const std::string& url) { doGetRequest(url, true); }
    void getTestToTime(const std::string& url) { doGetRequest(url, true); }
    void getTestToErrorCount(const std::string& url) { doGetRequest(url, true); }
    // Removal is sent as a GET too, with the ids in the path.
    void removeToAllTestIDs(const std::string& url) { doGetRequest(url, true); }
    void getErrorTestRank(const std::string& url) { doGetRequest(url, true); }
};
