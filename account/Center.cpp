/*
 * Sends the personal-centre requests, each through a fresh AbstractService. The asynchronous ones
 * give their service a finished block from report, naming the CenterDelegate method to answer and
 * the ServerReply test applied to the reply. getPersonalDetails instead blocks and returns the
 * reply. All but errorfeedback keep their service in abstractService, so a new call replaces the
 * one held there.
 */
#include "account/Center.h"

#include "core/net/ServerApi.h"
#include "core/net/ServerReply.h"

os::Value Center::getPersonalDetails() {
    abstractService = std::make_shared<AbstractService>();
    os::Value reply = abstractService->doGetSynchronousRequest(ServerApi::apiUrl("1.0/json/user/GetPersonalDetails"));
    // No reply or a null "Body" both give a default value; a non-null body gives the full reply,
    // not just "Body".
    if (reply.isNone() || !ServerReply::bodyNotNull(reply)) return {};
    return reply;
}

void Center::setPersonalDetails(const std::string& json) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&CenterDelegate::didSetPersonalDetails, ServerReply::bodyIsTrue));
    abstractService->doPostRequest(ServerApi::apiUrl("1.0/json/user/SetPersonalDetails"), json, true);
}

void Center::getResetPassWord(const std::string& oldPassword, const std::string& newPassword) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&CenterDelegate::didResetPassWord, ServerReply::bodyIsTrue));
    // Both passwords go into the URL as path segments through the %@ placeholders.
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/user/ResetPassWord/%@/%@", {oldPassword, newPassword}), true);
}

void Center::errorfeedback(const std::string& json) {
    // The service stays local, leaving abstractService and the service it holds untouched.
    auto service = std::make_shared<AbstractService>();
    service->setClientType("Entitled_Revised_Wrong");
    service->setFinishedBlock(report(&CenterDelegate::didErrorfeedback, ServerReply::bodyIsTrue));
    service->doPostRequest(ServerApi::apiUrl("1.0/json/user/UserSuggestion"), json, true);
}

void Center::getSuggestion() {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&CenterDelegate::didGetSuggestion, ServerReply::bodyHasItems));
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/user/GetSuggestion"), true);
}

void Center::removeSuggestion(const std::string& subject, const std::string& sid) {
    abstractService = std::make_shared<AbstractService>();
    abstractService->setFinishedBlock(report(&CenterDelegate::didRemoveSuggestion, ServerReply::bodyIsTrue));
    abstractService->doGetRequest(ServerApi::apiUrl("1.0/json/user/RemoveSuggestion/%@/%@", {subject, sid}), true);
}
