/*
 * Checks S256Challenge against a fixed vector, the length and character rules of IsVerifier, and
 * that NewVerifier gives distinct well-formed verifiers.
 */
#include "platform/pkce.h"

#include <gtest/gtest.h>

#include <string>

namespace norvik::platform::pkce {
namespace {

TEST(PKCETest, ChallengeOfTheRFCExample) {
  // RFC 7636, appendix B.
  EXPECT_EQ(S256Challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(PKCETest, WellFormedVerifiers) {
  struct Case {
    std::string verifier;
    bool ok;
  };
  // Lengths 43 and 128 are accepted, 42 and 129 rejected. A single +, /, =, space or stray high
  // byte makes an otherwise valid string fail.
  const Case cases[] = {
      {std::string(43, 'a'), true},
      {std::string(128, 'Z'), true},
      {"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP-._~", true},
      {std::string(42, 'a'), false},
      {std::string(129, 'a'), false},
      {"", false},
      {std::string(42, 'a') + "+", false},
      {std::string(42, 'a') + "/", false},
      {std::string(42, 'a') + "=", false},
      {std::string(42, 'a') + " ", false},
      {std::string(42, 'a') + "\xc3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsVerifier(c.verifier), c.ok) << c.verifier;
}

TEST(PKCETest, NewVerifiersAreWellFormedAndFresh) {
  auto a = NewVerifier();
  auto b = NewVerifier();
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_EQ(a->size(), 43u);
  EXPECT_TRUE(IsVerifier(*a)) << *a;
  // Two calls give different verifiers, and a challenge is 43 characters long.
  EXPECT_NE(*a, *b);
  EXPECT_EQ(S256Challenge(*a).size(), 43u);
}

}  // namespace
}  // namespace norvik::platform::pkce
