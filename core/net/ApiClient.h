#pragma once
// What every API client shares: its one weak delegate, and the report of each operation's reply
// to the delegate's callback named after the operation. A client operation is then a few lines:
//
//   void RandomTest::getRandomTest(const std::string& subject, const std::string& count) {
//       randomTestService = std::make_shared<RandomTestService>();
//       randomTestService->setFinishedBlock(report(&RandomTestDelegate::didGetRandomTest, ServerReply::bodyNotNull));
//       randomTestService->getRandomTest(ServerApi::apiUrl("1.0/json/exam/GetRandomTest/%@/%@", {subject, count}));
//   }
//
// A report holds its client until the request has ended (a caller need not keep the client),
// and calls the callback only while the delegate lives: with (rule(reply), reply) when a reply
// came; with (NO, refusal) when the server refused the request with an HTTP error status and gave
// a reason (ServerReply::isRefusal: only its "Message"), so that the screen shows that reason as
// it shows any failed reply's; with (NO, None) when nothing usable came. A reply that forced a
// logout never gets here: the transport drops it. Clients are made with std::make_shared. Main
// thread only.
#include <functional>
#include <memory>

#include "core/net/AbstractService.h"
#include "core/net/ServerReply.h"
#include "platform/os/Value.h"

template <class Delegate>
class ApiClient : public std::enable_shared_from_this<ApiClient<Delegate>> {
public:
    using Callback = void (Delegate::*)(bool ok, const os::Value& json);
    // Changes a reply that came before it is judged and reported.
    using Adapt = std::function<void(os::Value& reply)>;

    virtual ~ApiClient() = default;

    std::shared_ptr<Delegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<Delegate>& d) { delegate_ = d; }
    // For a client started off the main thread, which must not hold the delegate itself.
    void setWeakDelegate(std::weak_ptr<Delegate> d) { delegate_ = std::move(d); }

protected:
    // The finished block of one asynchronous operation.
    AbstractService::FinishedBlock report(Callback callback, ServerReply::Rule rule, Adapt adapt = {}) {
        auto self = this->shared_from_this();
        return [self, callback, rule, adapt = std::move(adapt)](AbstractService& service, const os::Value& reply) {
            if (!adapt || reply.isNone()) return self->deliver(callback, rule, service, reply);
            os::Value changed = reply;
            adapt(changed);
            self->deliver(callback, rule, changed);
        };
    }

    // Reports a reply at once: one a block has decided to report, or one made here (NO and None
    // when it is None).
    void deliver(Callback callback, ServerReply::Rule rule, const os::Value& reply) const {
        if (auto d = delegate()) ((*d).*callback)(!reply.isNone() && rule(reply), reply);
    }
    // Reports what service's request gave (a synchronous operation's result): the reply, or, when
    // it failed, NO with the service's refusal. A refusal is never judged by the rule: it holds no
    // "Body", which most rules would pass.
    void deliver(Callback callback, ServerReply::Rule rule, const AbstractService& service, const os::Value& reply) const {
        if (!reply.isNone()) return deliver(callback, rule, reply);
        if (auto d = delegate()) ((*d).*callback)(false, service.refusal());
    }

    // This client as its own class, for blocks that read its fields.
    template <class Self>
    std::shared_ptr<Self> selfAs() {
        return std::static_pointer_cast<Self>(this->shared_from_this());
    }

private:
    std::weak_ptr<Delegate> delegate_;
};
