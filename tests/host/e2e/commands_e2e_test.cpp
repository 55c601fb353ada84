// The data commands and the session rule, through the real binary.
#include "host_fixture.h"

namespace hosttest {
namespace {

using CommandsTest = HostFixture;

// The values are Lua type codes: 1 boolean, 3 number, 4 string, 5 table, 6 function. Integer keys
// appear as text, so the string stored at index 1 is listed as "1": 4. The listing is compared as
// one text, so the order of the entries counts.
const std::string kMyModListing =
    object({R"("1": 4)", R"("2": 1)", R"("answer": 3)", R"("count": 6)", R"("echo": 6)", R"("fail": 6)",
            R"("greet": 6)", R"("handle": 6)", R"("multi": 6)", R"("nested": 5)", R"("none": 6)"});

TEST_F(CommandsTest, ListsTheStringLibraryDroppingNonIdentifierCharacters) {
  // Dropping the percent sign from str%ing leaves string, which is a standard Lua library.
  EXPECT_EQ(json(1, "str%ing"),
            object({R"("byte": 6)", R"("char": 6)", R"("dump": 6)", R"("find": 6)", R"("format": 6)", R"("gfind": 6)",
                    R"("gmatch": 6)", R"("gsub": 6)", R"("len": 6)", R"("lower": 6)", R"("match": 6)", R"("rep": 6)",
                    R"("reverse": 6)", R"("sub": 6)", R"("upper": 6)"}));
}

TEST_F(CommandsTest, ListsMathWithTheTypesOfItsValues) {
  const std::string listing = json(1, "math");
  // Just three entries are searched for, so the rest of the library may vary. The line break, the
  // one-space indent and the comma belong to the expected format; the comma means that the entry
  // is not the last.
  EXPECT_NE(listing.find("\r\n \"floor\": 6,"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\r\n \"huge\": 3,"), std::string::npos) << listing;
  EXPECT_NE(listing.find("\r\n \"pi\": 3,"), std::string::npos) << listing;
}

TEST_F(CommandsTest, LoadsAModuleFileListsItAndKeepsItAsAGlobal) {
  EXPECT_EQ(json(1, "mymod"), kMyModListing);
  // Loaded once: the global now exists, so a second listing does not reload it.
  EXPECT_EQ(json(1, "mymod"), kMyModListing);
  // The call reaches mymod through the global that the listing created.
  EXPECT_EQ(json(2, R"({"lib":"mymod","field":"greet","argc":1,"arg1value":"you"})"),
            object({R"("resc": 1)", R"("res0value": "hi you")", R"("res0type": 4)"}));
}

TEST_F(CommandsTest, AMissingModuleOrAFailingChunkListsNothing) {
  EXPECT_EQ(json(1, "nosuchmodule"), "{}");
  // A successful listing goes first so that there is an earlier result that could leak. The word
  // end is reserved in Lua, so it cannot be used as a variable name in a chunk.
  ASSERT_EQ(json(1, "mymod"), kMyModListing);
  // "end" makes both chunks fail to compile: the answer must not be the
  // previous listing.
  EXPECT_EQ(json(1, "end"), "{}");
  EXPECT_EQ(json(1, ""), "{}");
}

TEST_F(CommandsTest, CallsWithResultsOfEachKind) {
  // Listing is what loads mymod as a global, so it has to come before the calls into it.
  ASSERT_EQ(json(1, "mymod"), kMyModListing);
  // In an answer, resc counts the results, and result N has its value and type under resNvalue and
  // resNtype. Nil and userdata carry a type but no value: multi returns true, 2.5 and nil, which
  // gives resc 3 with types 1, 3 and 0, and no res2value. Whole numbers come back from a call with
  // a decimal, as in 7.0.
  struct Case {
    const char* request;
    std::string answer;
  } cases[] = {
      {R"({"lib":"string","field":"upper","argc":1,"arg1value":"ab"})",
       object({R"("resc": 1)", R"("res0value": "AB")", R"("res0type": 4)"})},
      {R"({"lib":"mymod","field":"multi"})", object({R"("resc": 3)", R"("res0value": true)", R"("res0type": 1)",
                                                     R"("res1value": 2.5)", R"("res1type": 3)", R"("res2type": 0)"})},
      // argc 2 with only the first argument: the second arrives as nil.
      {R"({"lib":"mymod","field":"count","argc":2,"arg1value":"x"})",
       object({R"("resc": 2)", R"("res0value": 2.0)", R"("res0type": 3)", R"("res1value": true)", R"("res1type": 1)"})},
      {R"({"lib":"mymod","field":"none"})", object({R"("resc": 0)"})},
      // A number argument, and a userdata result that carries no value.
      {R"({"lib":"math","field":"floor","argc":1,"arg1value":7.9})",
       object({R"("resc": 1)", R"("res0value": 7.0)", R"("res0type": 3)"})},
      {R"({"lib":"mymod","field":"handle"})", object({R"("resc": 1)", R"("res0type": 7)"})},
      // Whole strings: a zero byte and characters beyond the BMP survive both ways.
      {"{\"lib\":\"mymod\",\"field\":\"echo\",\"argc\":1,\"arg1value\":\"\xC3\xA9\\u0000\xE2\x82\xAC\xF0\x9F\x98\x80/"
       "\"}",
       object({R"("resc": 1)", R"("res0value": "\u00e9\u0000\u20ac\ud83d\ude00\/")", R"("res0type": 4)"})},
  };
  for (const auto& c : cases) EXPECT_EQ(json(2, c.request), c.answer) << c.request;
}

TEST_F(CommandsTest, AMissingFunctionAnswersWithoutJson) {
  // Covers an unknown field, an unknown library and a request naming neither. The name upper_
  // shows that the underscore is kept: if it were dropped, upper would be called and a result
  // would come back.
  for (const char* request : {R"({"lib":"string","field":"nosuch"})", R"({"lib":"nosuch","field":"upper"})",
                              R"({"lib":"string","field":"upper_"})", "{}"}) {
    auto c = connect();
    // The answer object itself is needed here, to tell a missing json entry from an empty one.
    auto answer = c->call(2, request);
    ASSERT_TRUE(answer) << request;
    EXPECT_EQ(answer->id(), "ret");
    EXPECT_FALSE(answer->has("json")) << request;
  }
}

TEST_F(CommandsTest, FailingRequestsCloseTheConnectionAndTheHostGoesOn) {
  // Without mymod loaded, fail would count as a missing function and be answered, so its Lua error
  // would never be reached.
  ASSERT_EQ(json(1, "mymod"), kMyModListing);
  const struct {
    int cmd;
    const char* request;
  } failing[] = {
      {2, R"({"lib":"mymod","field":"fail"})"},                  // Lua error in the call
      {2, "not json"},                                           // request text not JSON
      {2, R"({"lib":"string","field":"upper","argc":-1})"},      // argc out of range
      {2, R"({"lib":"string","field":"upper","argc":100000})"},  // argc out of range
      {3, R"({"lib":"nosuchlib","field":"x","method":"get"})"},  // indexing nil
      {3, R"({"lib":"nosuchlib","field":"x","method":"set","settype":4})"},
  };
  for (const auto& f : failing) {
    // The host closes the connection on each failure, so every request needs a new one.
    auto c = connect();
    ASSERT_TRUE(c->send(request(f.cmd, f.request)));
    EXPECT_TRUE(c->closedByHost()) << f.request;
  }
  // An ordinary call still succeeds after all the failures, so they ended their own connections
  // and not the process.
  EXPECT_EQ(json(2, R"({"lib":"string","field":"upper","argc":1,"arg1value":"ok"})"),
            object({R"("resc": 1)", R"("res0value": "OK")", R"("res0type": 4)"}));
}

TEST_F(CommandsTest, SetsAndGetsFieldsOfEachType) {
  ASSERT_EQ(json(1, "mymod"), kMyModListing);
  // This text is left open after the comma; each case's tail adds the type and value and closes
  // the object.
  const std::string set = R"({"lib":"mymod","field":"f","method":"set",)";
  const std::string get = R"({"lib":"mymod","field":"f","method":"get"})";
  const struct {
    std::string setTail;
    std::string answer;
  } cases[] = {
      {R"("settype":1,"setvalue":true})", object({R"("resvalue": true)", R"("restype": 1)"})},
      {R"("settype":1})", object({R"("resvalue": false)", R"("restype": 1)"})},
      {R"("settype":3,"setvalue":42})", object({R"("resvalue": 42)", R"("restype": 3)"})},
      // A fractional number keeps its value.
      {R"("settype":3,"setvalue":2.9})", object({R"("resvalue": 2.9)", R"("restype": 3)"})},
      {R"("settype":3})", object({R"("resvalue": 0)", R"("restype": 3)"})},
      {R"("settype":4,"setvalue":"t\u00e9xt"})", object({R"("resvalue": "t\u00e9xt")", R"("restype": 4)"})},
      {R"("settype":4})", object({R"("resvalue": "")", R"("restype": 4)"})},
      // The member's own kind wins over settype.
      {R"("settype":3,"setvalue":"7"})", object({R"("resvalue": "7")", R"("restype": 4)"})},
  };
  // Each case overwrites the same field and reads it back. A missing setvalue stores false, 0 or
  // an empty string, depending on settype. In the last case setvalue is the quoted "7", so a
  // string of type 4 is stored although settype says 3. Whole numbers read from a field have no
  // decimal: 42, not 42.0.
  for (const auto& c : cases) {
    EXPECT_EQ(json(3, set + c.setTail), "{}") << c.setTail;
    EXPECT_EQ(json(3, get), c.answer) << c.setTail;
  }
  // A settype that cannot be set stores nothing.
  EXPECT_EQ(json(3, set + R"("settype":5,"setvalue":true})"), "{}");
  // The "7" from the last case must still be there, so this check depends on the order of the
  // cases.
  EXPECT_EQ(json(3, get), object({R"("resvalue": "7")", R"("restype": 4)"}));
  EXPECT_EQ(json(3, R"({"lib":"mymod","field":"nested","method":"get"})"), object({R"("restype": 5)"}));
  // A table answers with its type alone. An absent field reads as nil, type 0, whereas an absent
  // library closes the connection.
  EXPECT_EQ(json(3, R"({"lib":"mymod","field":"absent","method":"get"})"), object({R"("restype": 0)"}));
}

TEST_F(CommandsTest, AnUnknownMethodEchoesTheRequestDocument) {
  // The method is neither get nor set, so the request comes back reformatted, including the list
  // member that no command uses. Each nesting level adds one space of indent.
  EXPECT_EQ(json(3, R"({"lib":"string","field":"x","method":"peek","list":[1,{"a":null}]})"),
            object({R"("lib": "string")", R"("field": "x")", R"("method": "peek")",
                    "\"list\": [\r\n  1,\r\n  {\r\n   \"a\": null\r\n  }\r\n ]"}));
}

TEST_F(CommandsTest, TheFirstSessionIdIsKeptAndRequired) {
  const std::string upper = R"({"lib":"string","field":"upper","argc":1,"arg1value":"s"})";
  const std::string answer = object({R"("resc": 1)", R"("res0value": "S")", R"("res0type": 4)"});
  EXPECT_EQ(json(2, upper), answer);  // no session yet: served

  auto c = connect();
  // The data of command 5 is the session id itself, and the reply is a frame with both parts
  // empty.
  auto setSession = c->call(5, "s1");
  ASSERT_TRUE(setSession);
  EXPECT_EQ(setSession->data.size() + setSession->idBytes.size(), 0u);

  EXPECT_EQ(json(2, upper, "s1"), answer);
  // Even the connection that set the session must send the id. Without it the reply is empty, but
  // the connection stays open and is used again below.
  auto unserved = c->call(2, upper);
  ASSERT_TRUE(unserved);
  EXPECT_TRUE(unserved->idBytes.empty());
  EXPECT_TRUE(unserved->data.empty());

  // A second command 5 changes nothing, whatever SID it carries.
  ASSERT_TRUE(c->call(5, "s2", "s1"));
  ASSERT_TRUE(c->call(5, "s2"));
  // After both attempts to switch to s2, requests with s1 are still served and those with s2 get
  // the empty reply.
  EXPECT_EQ(json(2, upper, "s1"), answer);
  auto withOther = c->call(2, upper, "s2");
  ASSERT_TRUE(withOther);
  EXPECT_TRUE(withOther->idBytes.empty());
}

TEST_F(CommandsTest, HaltEndsTheProcessWithExitCodeOne) {
  auto c = connect();
  ASSERT_TRUE(c->send(request(4, "")));
  EXPECT_TRUE(c->closedByHost());
  // Here exit code 1 is the expected result of the halt command, not the sign of a crash.
  EXPECT_EQ(host_->waitExit(), 1);
}

}  // namespace
}  // namespace hosttest
