/*
 * Checks the choice records and the System client. QuoteProduct decides by its Value which subject
 * records are offered, and ProvinceEntry picks the first province named 无分类, filtering its details
 * the same way. System's three requests report through SystemDelegate callbacks that Recorder
 * logs. The client tests run against the server started in SetUp, and serverGone points the client
 * at a refused port for the failure path.
 */
#include "choice/ChoiceHelpers.h"
#include "choice/ProvinceEntry.h"
#include "core/net/System.h"
#include "tests/choice/ChoiceFixture.h"

using os::Value;

namespace {

// Offered: ASCII letters, digits, underscores and hyphens. Refused: path separators, spaces,
// non-ASCII text, an empty or missing Value, and a non-object record. offered keeps the input
// order.
TEST(ChoiceRecordsTest, OnlySubjectsWithASafeNameAreOffered) {
    struct Case {
        Value record;
        bool offered;
    };
    const Case cases[] = {
        {Value::object({{"Key", "综合英语"}, {"Value", "quenlowcore"}}), true},
        {Value::object({{"Key", "x"}, {"Value", "Trade_2-b9"}}), true},
        {Value::object({{"Key", "x"}, {"Value", "../quenlowcore"}}), false},
        {Value::object({{"Key", "x"}, {"Value", "a/b"}}), false},
        {Value::object({{"Key", "x"}, {"Value", "a b"}}), false},
        {Value::object({{"Key", "x"}, {"Value", "英语"}}), false},
        {Value::object({{"Key", "x"}, {"Value", ""}}), false},
        {Value::object({{"Key", "x"}}), false},
        {Value("quenlowcore"), false},
    };
    Value list = Value::array();
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(QuoteProduct(c.record).isOffered(), c.offered) << c.record.toJson();
        list.push_back(c.record);
        if (c.offered) expected.push_back(c.record["Value"].str());
    }
    std::vector<std::string> got;
    for (const auto& p : QuoteProduct::offered(list)) got.push_back(p.Value());
    EXPECT_EQ(got, expected) << "in their order";
}

TEST(ChoiceRecordsTest, TheFirstUnclassifiedProvinceWins) {
    auto body = Value::parseJson(R"([
        {"Province": "华东", "QuoteDetails": [{"Key": "A", "Value": "a"}], "seriesType": "2"},
        {"Province": "无分类", "QuoteDetails": [{"Key": "B", "Value": "b"}, {"Key": "X", "Value": "x y"}], "seriesType": "2"},
        {"Province": "无分类", "QuoteDetails": [{"Key": "C", "Value": "c"}]},
        "not a province"])");
    ASSERT_TRUE(body);
    auto list = ProvinceEntry::list(*body);
    // The string entry is dropped, leaving three provinces.
    ASSERT_EQ(list.size(), 3u);
    auto entry = ProvinceEntry::unclassified(list);
    ASSERT_TRUE(entry);
    // seriesType is read from the string "2".
    EXPECT_EQ(entry->seriesType(), 2);
    ASSERT_EQ(entry->QuoteDetails().size(), 1u) << "the unsafe name is left out";
    EXPECT_EQ(entry->QuoteDetails()[0].Key(), "B");
    // Removes everything from the first 无分类 on, leaving only 华东, so no unclassified entry remains.
    list.erase(list.begin() + 1, list.end());
    EXPECT_FALSE(ProvinceEntry::unclassified(list));
}

struct Recorder : CallLog, SystemDelegate {
    void didGetQuote(bool ok, const Value& json) override { add("didGetQuote", ok, json); }
    void didGetAppENameAndQuoteEName(bool ok, const Value& json) override { add("didGetAppENameAndQuoteEName", ok, json); }
    void didGetQuoteProduct(bool ok, const Value& json) override { add("didGetQuoteProduct", ok, json); }
};

class SystemClientTest : public ChoiceFixture {
protected:
    void SetUp() override {
        ChoiceFixture::SetUp();
        startServer();
        recorder = std::make_shared<Recorder>();
        client = std::make_shared<System>();
        client->setDelegate(recorder);
    }
    std::shared_ptr<Recorder> recorder;
    std::shared_ptr<System> client;
};

// getQuote calls back before it returns, both on success and when the connection is refused. In
// the refused case the json is none.
TEST_F(SystemClientTest, SeriesListIsAnsweredBeforeTheCallReturns) {
    client->getQuote();
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_EQ(recorder->calls[0].callback, "didGetQuote");
    EXPECT_TRUE(recorder->calls[0].ok);
    EXPECT_EQ(values(recorder->calls[0].json["Body"]), (std::vector<std::string>{"quenlowexam", "tradeexam"}));

    serverGone();
    client->getQuote();
    ASSERT_EQ(recorder->calls.size(), 2u);
    EXPECT_FALSE(recorder->calls[1].ok);
    EXPECT_TRUE(recorder->calls[1].json.isNone()) << "no reply";
}

// Each province carries the series type as the string "3" when one is given, and has no seriesType
// when none is. An unknown series still gets a reply but counts as failed.
TEST_F(SystemClientTest, ProvincesCarryTheSeriesTypeWhenOneIsGiven) {
    client->getQuoteProduct("tradeexam", 3);
    ASSERT_TRUE(waitFor([&] { return recorder->calls.size() == 1; }));
    const auto& typed = recorder->calls[0];
    EXPECT_EQ(typed.callback, "didGetQuoteProduct");
    EXPECT_TRUE(typed.ok);
    ASSERT_EQ(typed.json["Body"].size(), 2u);
    for (const auto& entry : typed.json["Body"].items()) EXPECT_EQ(entry["seriesType"], Value("3")) << entry.toJson();
    EXPECT_EQ(typed.json["Body"].at(0)["Province"].str(), "北京");

    client->getQuoteProduct("tradeexam");
    ASSERT_TRUE(waitFor([&] { return recorder->calls.size() == 2; }));
    EXPECT_TRUE(recorder->calls[1].ok);
    EXPECT_FALSE(recorder->calls[1].json["Body"].at(0).contains("seriesType"));

    client->getQuoteProduct("nosuchseries", 4);
    ASSERT_TRUE(waitFor([&] { return recorder->calls.size() == 3; }));
    EXPECT_FALSE(recorder->calls[2].ok) << "Body null";
    EXPECT_FALSE(recorder->calls[2].json.isNone()) << "the reply still comes";
    EXPECT_EQ(requestsTo("/sys/GetQuoteProductByCounts/tradeexam").size(), 2u);
}

// A second search started before the first is answered replaces it. Both requests are sent, but
// only the latest reply reaches the delegate.
TEST_F(SystemClientTest, OnlyTheAnswerToTheLatestSearchIsDelivered) {
    client->getAppENameAndQuoteEName("行业");
    auto older = client->systemService;
    client->getAppENameAndQuoteEName("口语");
    auto latest = client->systemService;
    ASSERT_TRUE(waitFor([&] { return !older->httpRequest() && !latest->httpRequest(); }));
    ASSERT_EQ(recorder->calls.size(), 1u);
    EXPECT_TRUE(recorder->calls[0].ok);
    EXPECT_EQ(values(recorder->calls[0].json["Body"]), (std::vector<std::string>{"quenloworal"}));
    EXPECT_EQ(requestsTo("/GetAppENameAndQuoteEName/%E8%A1%8C%E4%B8%9A").size(), 1u);

    // A text is one path segment, whatever it holds; nothing found is a failure.
    client->getAppENameAndQuoteEName("a/b?c");
    ASSERT_TRUE(waitFor([&] { return recorder->calls.size() == 2; }));
    EXPECT_FALSE(recorder->calls[1].ok);
    EXPECT_EQ(requestsTo("/GetAppENameAndQuoteEName/a%2Fb%3Fc").size(), 1u);
}

}  // namespace
