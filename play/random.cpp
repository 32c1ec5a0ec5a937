#include "play/random.h"

draws::draws(std::uint32_t seed)
{
  // The seed fills the words through the minimal standard generator (16807 x mod 2^31 - 1, in
  // Schrage's steps), and the first 310 numbers are thrown away.
  if (seed == 0)
    seed = 1;
  // The seed is taken as a signed word, as the C library takes it.
  state[0] = static_cast<std::int32_t>(seed);
  std::int32_t word = state[0];
  for (int i = 1; i < words; i++) {
    const std::int64_t hi = word / 127773, lo = word % 127773;
    word = static_cast<std::int32_t>(16807 * lo - 2836 * hi);
    if (word < 0)
      word += 2147483647;
    state[i] = word;
  }
  for (int i = 0; i < words * 10; i++)
    next();
}

int draws::next()
{
  const std::uint32_t sum =
      static_cast<std::uint32_t>(state[front]) + static_cast<std::uint32_t>(state[rear]);
  state[front] = static_cast<std::int32_t>(sum);
  front = front + 1 == words ? 0 : front + 1;
  rear = rear + 1 == words ? 0 : rear + 1;
  return static_cast<int>(sum >> 1);
}

draws::words_of draws::saved() const
{
  words_of w{};
  for (int i = 0; i < words; i++)
    w[i] = static_cast<std::uint32_t>(state[i]);
  w[words] = static_cast<std::uint32_t>(front);
  w[words + 1] = static_cast<std::uint32_t>(rear);
  return w;
}

bool draws::restore(const words_of &w)
{
  const std::uint32_t f = w[words], r = w[words + 1];
  if (f >= words || r >= words || f != (r + gap) % words)
    return false;
  for (int i = 0; i < words; i++)
    state[i] = static_cast<std::int32_t>(w[i]);
  front = static_cast<std::int32_t>(f);
  rear = static_cast<std::int32_t>(r);
  return true;
}

draws &program_draws()
{
  static draws stream;
  return stream;
}
