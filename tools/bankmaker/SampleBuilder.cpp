/*
 * Builds the sample server data from a source directory. buildInto reads catalog.json, runs
 * SubjectBuilder for each subject that names a content file, and writes server.json, user photos
 * and a copy of the site. SubjectBuilder replays the content's batches in order over a map of
 * questions keyed by AID. After each batch it writes a package of that batch's type, and at the
 * end it writes the bank as a device holds it after installing them all. Every error is thrown as
 * Failure and caught in buildSampleData, which builds into a temporary directory and renames it to
 * outDir only when everything succeeded.
 */
#include "tools/bankmaker/SampleBuilder.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <system_error>

#include "platform/os/Value.h"
#include "tools/bankmaker/BankWriter.h"
#include "tools/bankmaker/Packages.h"
#include "tools/bankmaker/Pictures.h"

namespace fs = std::filesystem;
using os::Value;

namespace bankmaker {

namespace {

// Carries the first error's message up to buildSampleData; helpers throw it through raise instead
// of returning a status.
struct Failure {
    std::string why;
};

[[noreturn]] void raise(std::string why) { throw Failure{std::move(why)}; }

// A file that is missing or not valid JSON throws a Failure naming the path.
Value loadJson(const fs::path& path) {
    auto text = readFile(path);
    if (!text) raise("cannot read " + path.string());
    auto v = Value::parseJson(*text);
    if (!v) raise("not valid JSON: " + path.string());
    return *v;
}

void save(const fs::path& path, const std::string& bytes) {
    std::string err;
    if (!writeFile(path, bytes, &err)) raise(err);
}

// A style from the content's styles list, kept in styles_ by StyleID; rows store its type, and a
// question whose style is not listed is rejected.
struct Style {
    std::int64_t id = 0;
    std::string name;
    std::string type;
    std::string description;
};

// One question (or group) as the source states it, with the batch that last wrote it.
struct Question {
    // The question's source JSON; expand, searchText and records read this rather than the other
    // fields.
    Value src;
    std::int64_t aid = 0;
    std::int64_t chapter = 0;
    std::int64_t style = 0;
    // Batch 1 means the question belongs to the full bank; any other batch marks it as patched.
    // The batch also enters the question's guid.
    std::int64_t batch = 1;
};
using State = std::map<std::int64_t, Question>;

// Option names come from the index: 0 gives A and 2 gives C.
std::string letter(size_t i) { return std::string(1, static_cast<char>('A' + i)); }

// Turns a list of option texts into Name/Text objects, lettered in order.
Value options(const Value& texts) {
    Value out = Value::array();
    for (size_t i = 0; i < texts.size(); ++i)
        out.push_back(Value::object({{"Name", letter(i)}, {"Text", texts.at(i).stringValue()}}));
    return out;
}

// A group is an Items list whose first element is an object. A list of strings is a single
// question's options, and an empty list counts as a single question.
bool isGroup(const Value& src) { return src["Items"].isArray() && !src["Items"].empty() && src["Items"].at(0).isObject(); }

// The stored question object in the shapes the app reads: single questions with or without
// options, groups sharing a stem (sub-questions with their own options), groups sharing one
// option list.
Value expand(const Question& q) {
    const Value& s = q.src;
    // AID, ID and SortID all take the question's AID.
    Value o = Value::object({{"AID", q.aid}, {"ID", q.aid}, {"SortID", q.aid}});
    if (!isGroup(s)) {
        o.set("Title", s["Title"].stringValue());
        if (s["Items"].isArray()) {
            o.set("Items", options(s["Items"]));
            o.set("ItemNum", static_cast<std::int64_t>(s["Items"].size()));
        }
        o.set("Answer", s["Answer"].stringValue());
        o.set("Explain", s["Explain"].stringValue());
        return o;
    }
    o.set("FrontTitle", s["FrontTitle"].stringValue());
    // A ChoiseItems list means the sub-questions share one option list; without it each
    // sub-question carries its own Items.
    bool shared = s["ChoiseItems"].isArray();
    if (shared) {
        o.set("ChoiseItems", options(s["ChoiseItems"]));
        o.set("ItemNum", static_cast<std::int64_t>(s["ChoiseItems"].size()));
    }
    Value items = Value::array();
    for (size_t i = 0; i < s["Items"].size(); ++i) {
        const Value& sub = s["Items"].at(i);
        // Sub-question IDs derive from the parent: the second sub-question (i = 1) of AID 57 gets
        // 57 * 100 + 2 = 5702, with SortID 2.
        std::int64_t subId = q.aid * 100 + static_cast<std::int64_t>(i) + 1;
        // The key that names the parent depends on the shape: BTestID for shared options, A3TestID
        // for a shared stem.
        Value e = Value::object({{shared ? "BTestID" : "A3TestID", q.aid},
                                 {"ID", subId},
                                 {"SortID", static_cast<std::int64_t>(i) + 1},
                                 {"Title", sub["Title"].stringValue()},
                                 {"Answer", sub["Answer"].stringValue()},
                                 {"Explain", sub["Explain"].stringValue()}});
        if (!shared) {
            e.set("Items", options(sub["Items"]));
            e.set("ItemNum", static_cast<std::int64_t>(sub["Items"].size()));
        }
        items.push_back(std::move(e));
    }
    o.set("Items", std::move(items));
    return o;
}

// How many questions the app builds from it (one per sub-question of a group).
std::int64_t records(const Value& src) { return isGroup(src) ? static_cast<std::int64_t>(src["Items"].size()) : 1; }

// Search text for the manifest: front title, title, the string options of both lists and, for a
// group, each sub-question's title and options, all joined by spaces; non-string items are
// skipped.
std::string searchText(const Value& src) {
    std::string t = src["FrontTitle"].stringValue() + " " + src["Title"].stringValue();
    auto addOptions = [&](const Value& list) {
        for (const auto& item : list.items())
            if (item.isString()) t += " " + item.str();
    };
    addOptions(src["Items"]);
    addOptions(src["ChoiseItems"]);
    if (isGroup(src))
        for (const auto& sub : src["Items"].items()) {
            t += " " + sub["Title"].stringValue();
            addOptions(sub["Items"]);
        }
    return t;
}

// The stored chapter tree: the source skeleton with each node's "Total", the number of questions
// at or below it. "Childs" stays as the source has it (missing, null or a list).
Value chapterTree(const Value& nodes, const State& state) {
    Value out = Value::array();
    for (const auto& n : nodes.items()) {
        Value node = Value::object({{"ID", n["ID"]}, {"Name", n["Name"]}});
        std::int64_t total = 0;
        // Counts the questions filed directly under this node, a group counting once per
        // sub-question; the totals of child nodes are added below.
        for (const auto& [aid, q] : state)
            if (q.chapter == n["ID"].intValue()) total += records(q.src);
        // A missing Childs stays missing, a list is rebuilt recursively and its totals are added,
        // and any other value is stored as null.
        if (n.contains("Childs")) {
            if (n["Childs"].isArray()) {
                Value kids = chapterTree(n["Childs"], state);
                for (const auto& k : kids.items()) total += k["Total"].intValue();
                node.set("Childs", std::move(kids));
            } else {
                node.set("Childs", Value::null());
            }
        }
        node.set("Total", total);
        out.push_back(std::move(node));
    }
    return out;
}

// Wraps a document body in the response shape the app reads, with an empty Message.
Value envelope(Value body) { return Value::object({{"Body", std::move(body)}, {"Message", ""}}); }

// Document IDs count from 1 in order: the chapter tree first; then, when the guide is an object,
// its list and one row per page keyed by the page title.
std::vector<OtherContentRow> documents(const Value& tree, const Value& guide) {
    std::vector<OtherContentRow> rows;
    std::int64_t id = 1;
    rows.push_back({id++, "Chapter", 1, "ChapterList", envelope(tree).toJson()});
    if (guide.isObject()) {
        rows.push_back({id++, "TestInfo", 2, "TestInfoList", envelope(guide["list"]).toJson()});
        for (const auto& [title, html] : guide["pages"].members())
            rows.push_back({id++, "TestInfoContent", 3, title, envelope(html).toJson()});
    }
    return rows;
}

struct SubjectOut {
    Value manifest;
};

// buildInto constructs one builder per subject and calls build once; build fills lastTree_ and
// lastDocs_ as it goes and returns the subject's part of the manifest.
class SubjectBuilder {
public:
    // entry_ and c_ are held by reference, so both Values must outlive the builder; buildInto
    // keeps them alive until build returns.
    SubjectBuilder(const Value& catalogEntry, const Value& content, const fs::path& out, std::int64_t index)
        : entry_(catalogEntry), c_(content), out_(out), index_(index) {
        value_ = entry_["Value"].stringValue();
        version_ = static_cast<int>(c_["version"].intValue());
        key_ = c_["contentKey"].stringValue();
        // A content key shorter than eight bytes aborts the subject before anything is written.
        if (key_.size() < 8) raise(value_ + ": the content key needs eight bytes");
        // versionTime gives the time string of every version row this subject writes; nullopt
        // aborts the subject.
        auto t = versionTime(key_, version_, c_["timePrefix"].stringValue());
        if (!t) raise(value_ + ": cannot make the version record (Version 3 needs a five-character prefix)");
        time_ = *t;
        // A repeated StyleID keeps the last entry in the list.
        for (const auto& s : c_["styles"].items())
            styles_[s["StyleID"].intValue()] = {s["StyleID"].intValue(), s["Style1"].stringValue(), s["Type"].stringValue(),
                                                s["Description"].stringValue()};
    }

    Value build() {
        fs::path pkgDir = out_ / "packages" / value_;
        fs::path imgDir = out_ / "tk_img" / ("imgdir_" + value_);
        fs::path work = out_ / ".work" / value_;
        fs::create_directories(pkgDir);
        fs::create_directories(imgDir);
        fs::create_directories(work);

        // Pictures, by the batch that brings them.
        std::map<std::int64_t, std::vector<NamedBytes>> picturesByBatch;
        // Picture seeds run on from index * 1000: subject 2 gets 2001, 2002, and so on, so two
        // subjects' seeds differ as long as each has fewer than 1000 pictures.
        std::uint32_t seed = static_cast<std::uint32_t>(index_ * 1000);
        for (const auto& p : c_["pictures"].items()) {
            std::string name = p["name"].stringValue();
            // Names that are empty or hold a slash or '..' are refused, because each name becomes
            // a file name directly under imgDir.
            if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
                raise(value_ + ": bad picture name " + name);
            std::string bytes = makePng(static_cast<int>(p["width"].intValue()), static_cast<int>(p["height"].intValue()),
                                        ++seed);
            save(imgDir / name, bytes);
            // Each picture is saved loose under tk_img and also kept for the archive of the batch
            // that brings it.
            picturesByBatch[p["batch"].intValue()].push_back({name, bytes});
        }

        Value skeleton = c_["chapters"];
        Value guide = c_["guide"];
        State state;
        std::vector<VersionRow> versions;
        Value packages = Value::array();
        std::string contentPrefix;

        // Batches are applied in source order, and state carries questions from one batch to the
        // next, so each package reflects every earlier batch.
        for (const auto& b : c_["batches"].items()) {
            std::int64_t batch = b["batch"].intValue();
            std::int64_t type = b["type"].intValue();
            std::string prefix = patchPrefix(batch);
            // A batch may replace the chapter skeleton or the guide, and the replacement stays in
            // force for later batches.
            if (b["chapters"].isArray()) skeleton = b["chapters"];
            if (b.contains("guide")) guide = b["guide"];
            std::vector<std::int64_t> deleted;
            // Deletions are applied before this batch's questions, so an AID that one batch both
            // deletes and writes ends up present.
            for (const auto& d : b["delete"].items()) {
                deleted.push_back(d.intValue());
                state.erase(d.intValue());
            }
            std::vector<std::int64_t> written;
            for (const auto& qs : b["questions"].items()) {
                Question q{qs, qs["AID"].intValue(), qs["chapter"].intValue(), qs["style"].intValue(), batch};
                if (!styles_.count(q.style)) raise(value_ + ": question " + std::to_string(q.aid) + " has no style");
                // A repeated AID replaces the earlier question and takes this batch's number.
                state[q.aid] = q;
                written.push_back(q.aid);
            }
            // The tree and documents reflect the state after this batch, and go into this batch's
            // package.
            Value tree = chapterTree(skeleton, state);
            auto docs = documents(tree, guide);

            std::string file;
            if (type == 6) {
                // The full bank must be batch 1 and must bring at least one question; rows(state,
                // false) then takes every question, since all of them are from batch 1.
                if (batch != 1 || !written.size()) raise(value_ + ": the full bank must be the first batch");
                versions.push_back({static_cast<double>(version_), time_, batch});
                Bank bank{versions, rows(state, false), docs, chapters()};
                fs::path bankPath = work / (value_ + ".db");
                writeOrRaise([&](std::string* e) { return writeBank(bankPath, bank, e); });
                std::optional<fs::path> pics;
                if (picturesByBatch.count(batch)) {
                    // The picture archive goes into the full package only when batch 1 has
                    // pictures.
                    pics = work / ("ImgDir_" + value_ + ".zip");
                    writeOrRaise([&](std::string* e) { return writePictureArchive(*pics, picturesByBatch[batch], e); });
                }
                file = value_ + "_" + std::to_string(batch) + "_full.zip";
                writeOrRaise([&](std::string* e) { return writeFullBankPackage(pkgDir / file, value_, bankPath, pics, e); });
            } else if (type == 1 || type == 8) {
                // A patch carries only this batch's version row, the deleted AIDs and the
                // questions written in this batch, each with its content prefixed by the batch's
                // patch prefix.
                VersionRow v{static_cast<double>(version_), time_, batch};
                versions.push_back(v);
                Patch patch{{v}, deleted, {}, docs};
                for (auto aid : written) {
                    const Question& q = state[aid];
                    patch.questions.push_back(
                        {q.aid, guid(q), styles_[q.style].type, q.aid, std::nullopt, batch, prefix + cipher(q)});
                }
                if (type == 1) {
                    file = value_ + "_" + std::to_string(batch) + "_patch.db";
                    writeOrRaise([&](std::string* e) { return writePatch(pkgDir / file, patch, e); });
                } else {
                    fs::path patchPath = work / ("patch_" + std::to_string(batch) + ".db");
                    fs::path picsPath = work / ("pics_" + std::to_string(batch) + ".zip");
                    writeOrRaise([&](std::string* e) { return writePatch(patchPath, patch, e); });
                    // picturesByBatch[batch] creates an empty list for a batch without pictures,
                    // and that list is archived as it is.
                    writeOrRaise([&](std::string* e) { return writePictureArchive(picsPath, picturesByBatch[batch], e); });
                    file = value_ + "_" + std::to_string(batch) + "_patch.zip";
                    writeOrRaise([&](std::string* e) {
                        // The entry names come from the batch's patchName and archiveName
                        // unchanged.
                        return writePatchWithPicturesPackage(pkgDir / file, b["patchName"].stringValue(), patchPath,
                                                             b["archiveName"].stringValue(), picsPath, e);
                    });
                }
            } else if (type == 3) {
                file = value_ + "_" + std::to_string(batch) + "_images.zip";
                writeOrRaise([&](std::string* e) { return writePictureArchive(pkgDir / file, picturesByBatch[batch], e); });
            } else {
                raise(value_ + ": unknown package type " + std::to_string(type));
            }
            // The package id combines subject and batch: subject 2, batch 3 gives 203. The lowest
            // batch allowed to install it is the previous batch, or -1 for batch 1.
            packages.push_back(Value::object({{"id", index_ * 100 + batch},
                                              {"packe_type", type},
                                              {"file", file},
                                              {"max_batchid", batch},
                                              {"update_content", b["content"].stringValue()},
                                              {"publish_time", b["time"].stringValue()},
                                              {"alow_min_appversion", 200},
                                              {"alow_min_batchid", batch == 1 ? -1 : batch - 1}}));
            // Kept so that the final bank gets the tree and documents of the last batch.
            lastTree_ = tree;
            lastDocs_ = docs;
        }

        // The bank as a device holds it after installing every package: the batch raise of the
        // last package gives every version row its batch, but only when the bank's highest batch
        // is below it (after a last patch it already holds that batch, and the rows keep theirs).
        const Value& batches = c_["batches"];
        // last is the batch number of the last listed batch, or 1 when there are none.
        std::int64_t last = batches.empty() ? 1 : batches.at(batches.size() - 1)["batch"].intValue();
        std::int64_t highest = 0;
        for (const auto& v : versions) highest = std::max(highest, v.batchId);
        // Version rows at batches 1 and 2 with a last images batch 3 give highest 2 < 3, so both
        // rows become 3; if batch 3 had been a patch, its row would make highest 3 and nothing
        // would change.
        if (highest < last)
            for (auto& v : versions) v.batchId = last;
        // The final bank takes every question with its own batch, patched ones with their prefix.
        Bank finalBank{versions, rows(state, true), lastDocs_, chapters()};
        writeOrRaise([&](std::string* e) { return writeBank(out_ / "banks" / (value_ + ".db"), finalBank, e); });

        Value questions = Value::array();
        for (const auto& [aid, q] : state)
            questions.push_back(Value::object({{"AID", aid},
                                               {"style", q.style},
                                               {"chapter", q.chapter},
                                               {"records", records(q.src)},
                                               {"text", searchText(q.src)}}));
        Value styles = Value::array();
        for (const auto& [id, s] : styles_)
            styles.push_back(
                Value::object({{"StyleID", id}, {"Style1", s.name}, {"Type", s.type}, {"Description", s.description}}));
        // buildInto merges these keys into the subject's manifest entry.
        return Value::object({{"chapters", lastTree_},
                              {"styles", styles},
                              {"questions", questions},
                              {"packages", packages},
                              {"version", version_}});
    }

private:
    template <typename Fn>
    void writeOrRaise(Fn fn) {
        std::string err;
        if (!fn(&err)) raise(value_ + ": " + err);
    }

    static std::string patchPrefix(std::int64_t batch) {
        char buf[16];
        // The batch is taken modulo 10000 to fit four digits: batch 7 gives B0007 and batch 12345
        // gives B2345.
        std::snprintf(buf, sizeof buf, "B%04lld", static_cast<long long>(batch % 10000));
        return buf;
    }

    // A question with AID 57 from batch 3 in subject X gets X-57-3, so rewriting a question in a
    // later batch changes its guid.
    std::string guid(const Question& q) const { return value_ + "-" + std::to_string(q.aid) + "-" + std::to_string(q.batch); }

    std::string cipher(const Question& q) const {
        // The question is expanded to the JSON the app reads and enciphered with the content key;
        // failure aborts the subject.
        auto c = encipher(expand(q).toJson(), key_);
        if (!c) raise(value_ + ": cannot encipher question " + std::to_string(q.aid));
        return *c;
    }

    // Rows of the bank: those of the full bank as it was written, those of patches with the
    // patch's batch and the prefix patches carry.
    std::vector<QuestionRow> rows(const State& state, bool withPatches) const {
        std::vector<QuestionRow> out;
        for (const auto& [aid, q] : state) {
            // Without patches only batch-1 questions are kept. With them, later questions get pid
            // = batch and the patch prefix, the same way patch rows are stored.
            if (!withPatches && q.batch != 1) continue;
            QuestionRow r{q.aid, guid(q), styles_.at(q.style).type, q.aid, std::nullopt, q.batch, cipher(q)};
            if (q.batch != 1) {
                r.pid = q.batch;
                r.content = patchPrefix(q.batch) + r.content;
            }
            out.push_back(std::move(r));
        }
        return out;
    }

    // Handout rows are taken straight from the content's handouts list, in order.
    std::vector<ChapterRow> chapters() const {
        std::vector<ChapterRow> out;
        for (const auto& h : c_["handouts"].items())
            out.push_back(
                {h["CptID"].intValue(), h["chapter"].stringValue(), h["Avifile"].stringValue(), h["Teachfile"].stringValue()});
        return out;
    }

    const Value& entry_;
    const Value& c_;
    fs::path out_;
    std::int64_t index_;
    std::string value_;
    int version_ = 0;
    std::string key_;
    std::string time_;
    std::map<std::int64_t, Style> styles_;
    // The tree of the last batch; it stays an empty array, and lastDocs_ stays empty, when there
    // are no batches.
    Value lastTree_ = Value::array();
    std::vector<OtherContentRow> lastDocs_;
};

Value product(const Value& subject) {
    // Province lists show only a subject's Key, Value and Count.
    return Value::object({{"Key", subject["Key"]}, {"Value", subject["Value"]}, {"Count", subject["Count"]}});
}

void buildInto(const fs::path& src, const fs::path& out) {
    Value catalog = loadJson(src / "catalog.json");
    Value manifest = Value::object();
    manifest.set("series", catalog["series"]);

    std::map<std::string, Value> byValue;
    // When two subjects share a Value, the later one wins in this lookup.
    for (const auto& s : catalog["subjects"].items()) byValue[s["Value"].stringValue()] = s;

    Value provinces = Value::object();
    for (const auto& [series, list] : catalog["provinces"].members()) {
        Value entries = Value::array();
        for (const auto& p : list.items()) {
            Value details = Value::array();
            for (const auto& v : p["subjects"].items()) {
                // A province that names a subject missing from the catalog aborts the whole build.
                if (!byValue.count(v.stringValue())) raise("province lists an unknown subject " + v.stringValue());
                details.push_back(product(byValue[v.stringValue()]));
            }
            entries.push_back(Value::object({{"Province", p["Province"]}, {"QuoteDetails", details}}));
        }
        provinces.set(series, entries);
    }
    manifest.set("provinces", provinces);

    Value subjects = Value::object();
    // index is 1-based in catalog order; it becomes the appInfo ID and feeds the picture seeds and
    // package ids.
    std::int64_t index = 0;
    for (const auto& s : catalog["subjects"].items()) {
        ++index;
        std::string value = s["Value"].stringValue();
        Value entry = Value::object(
            {{"Key", s["Key"]},
             {"Value", s["Value"]},
             {"Count", s["Count"]},
             {"appInfo", Value::object({{"ID", index}, {"Name", s["Key"]}, {"EName", s["Value"]}, {"Count", s["Count"]}})}});
        // A subject without a content file gets an empty package list and no bank.
        if (s["content"].isString()) {
            Value content = loadJson(src / s["content"].str());
            SubjectBuilder builder(s, content, out, index);
            Value built = builder.build();
            // The built keys (chapters, styles, questions, packages, version) overwrite any entry
            // keys of the same name.
            for (const auto& [k, v] : built.members()) entry.set(k, v);
        } else {
            entry.set("packages", Value::array());
        }
        subjects.set(value, entry);
    }
    manifest.set("subjects", subjects);

    Value users = Value::array();
    for (const auto& u : catalog["users"].items()) {
        if (u["photo"].boolValue()) {
            auto id = u["ID"].intValue();
            // Photos are 96-by-96 JPEGs seeded by the user's ID, so the same user always gets the
            // same photo.
            save(out / "Img_UID" / (std::to_string(id) + ".jpg"), makeJpeg(96, 96, static_cast<std::uint32_t>(id)));
        }
        users.push_back(u);
    }
    manifest.set("users", users);
    manifest.set("announcements", catalog["announcements"]);
    // Missing or mistyped notes and records become an empty list and an empty object.
    manifest.set("notes", catalog["notes"].isArray() ? catalog["notes"] : Value::array());
    manifest.set("records", catalog["records"].isObject() ? catalog["records"] : Value::object());
    save(out / "server.json", manifest.toJson(true));

    // The maker's web site as the server shows it under /site/: pages, share stand-ins, videos.
    if (fs::is_directory(src / "site")) fs::copy(src / "site", out / "site", fs::copy_options::recursive);
}

}  // namespace

bool buildSampleData(const fs::path& sourceDir, const fs::path& outDir, std::string* error) {
    fs::path part = outDir;
    // Building into outDir.part-<pid> leaves outDir untouched until the whole build has succeeded.
    part += ".part-" + std::to_string(::getpid());
    std::error_code ec;
    // A leftover temporary from an earlier run with the same pid is cleared first.
    fs::remove_all(part, ec);
    try {
        fs::create_directories(part);
        buildInto(sourceDir, part);
        // The .work scratch files, which the packages already contain, are dropped before the
        // move; this overload throws filesystem_error, which is caught below.
        fs::remove_all(part / ".work");
        // The old output is removed first, because rename cannot replace a non-empty directory.
        fs::remove_all(outDir, ec);
        fs::rename(part, outDir, ec);
        if (ec) raise("cannot move the sample data to " + outDir.string() + ": " + ec.message());
        return true;
    } catch (const Failure& f) {
        if (error) *error = f.why;
    } catch (const std::exception& e) {
        // Filesystem and other standard exceptions from the throwing calls end up here.
        if (error) *error = e.what();
    }
    // On any failure the temporary directory is removed.
    fs::remove_all(part, ec);
    return false;
}

}  // namespace bankmaker
