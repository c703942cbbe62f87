#pragma once
// Where a tuning value applies: the last column of app/tuning_table.h.
#include <type_traits>

namespace tuning_place {

// Copied onto `member` of a Component when the object is built.
template <class C, class Member>
struct OntoMember {
  using Component = C;
  Member member;
};

// The value at level 1 of a ramp whose value for each level goes onto `member`.
template <class C, class Member>
struct StartOfMember {
  using Component = C;
  Member member;
};

// Read by the code named, where the scene is built or a ramp computed.
struct ReadBy {
  const char* who;
};

// `Component` is the member's own class unless named (a member that a base class declares).
template <class Component = void, class Owner, class T>
constexpr auto Onto(T Owner::*member) {
  using C = std::conditional_t<std::is_void_v<Component>, Owner, Component>;
  static_assert(std::is_base_of_v<Owner, C>, "the member belongs to another component");
  return OntoMember<C, T Owner::*>{member};
}

template <class Owner, class T>
constexpr auto StartOf(T Owner::*member) {
  return StartOfMember<Owner, T Owner::*>{member};
}

constexpr ReadBy Read(const char* who) { return {who}; }

template <class Place>
struct IsOnto : std::false_type {};
template <class C, class M>
struct IsOnto<OntoMember<C, M>> : std::true_type {};

template <class Place>
struct IsStartOf : std::false_type {};
template <class C, class M>
struct IsStartOf<StartOfMember<C, M>> : std::true_type {};

}  // namespace tuning_place
