#pragma once
// The study records the reference server keeps per user and subject: favourites, wrong answers
// (from the answer logs' items marked wrong: misses counted, the last log's date kept) and what was
// answered (for the statistics). Rankings cover every user. Thread-safe.
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/os/Value.h"
#include "tools/refserver/DataSet.h"

namespace refserver {

// An answer of the records API before the envelope: "Body" (Null when there is nothing) and
// "Message"; status 400 for a malformed request.
struct RecordAnswer {
    os::Value body;
    std::string message;
    int status = 200;
};

class RecordBook {
public:
    // Reads the data set's seeds ("records" of its server.json); their "DaysAgo" count back from now.
    void load(const DataSet& data, std::time_t now);
    void clear();

    // A GET of the records API (segments after "api/1.0/json/"), or nothing when the path is not one.
    std::optional<RecordAnswer> get(const std::vector<std::string>& s, const std::optional<std::string>& user);
    RecordAnswer addFavourite(const std::optional<std::string>& user, const os::Value& body);
    // An answer log posted for a subject by the signed-in user.
    void noteReplyLog(const std::string& subject, const std::string& user, const os::Value& log);

    std::vector<std::int64_t> favourites(const std::string& user, const std::string& subject) const;

private:
    struct Wrong {
        std::int64_t misses = 0;
        std::time_t last = 0;
    };
    using Key = std::pair<std::string, std::string>;  // (user, subject)

    RecordAnswer favourInfo(const std::string& user, const Subject& s);
    RecordAnswer favouritePage(const std::string& user, const Subject& s, const std::string& sbjid, const std::string& size,
                               const std::string& page);
    RecordAnswer removeFavourites(const std::string& user, const std::string& subject, const std::string& ids);
    // The rankings; own: the asking user's favourites, which its questions carry.
    RecordAnswer favouriteRank(const Subject& s, const std::vector<std::int64_t>& own);
    RecordAnswer wrongBySubject(const std::string& user, const Subject& s);
    RecordAnswer wrongBands(const std::string& user, const Subject& s, bool byTime);
    RecordAnswer wrongPage(const std::string& user, const Subject& s, const std::string& order, const std::string& size,
                           const std::string& page, const std::string& value);
    RecordAnswer removeWrong(const std::string& user, const std::string& subject, const std::string& ids);
    RecordAnswer wrongRank(const Subject& s, const std::vector<std::int64_t>& own);
    RecordAnswer statistics(const std::string& user, const Subject& s);

    int timeBand(std::time_t last) const;

    const DataSet* data_ = nullptr;
    mutable std::mutex m_;
    std::map<Key, std::set<std::int64_t>> favourites_;
    std::map<Key, std::map<std::int64_t, Wrong>> wrong_;
    std::map<Key, std::map<std::int64_t, bool>> answered_;  // AllTestID -> last answer right
};

}  // namespace refserver
