// Every sound loads in the mixer under both of its names: ".ogg", and
// ".caf", which holds the same Ogg stream for the builds that ask for it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include "tests/resources/index.h"

namespace {

namespace fs = std::filesystem;

TEST(Sounds, EverySoundLoadsUnderBothNames) {
  SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);  // no device needed to decode
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
  ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 2, 1024), 0) << Mix_GetError();
  int files = 0;
  for (auto& f : fs::directory_iterator(restest::res_dir() / "sfx")) {
    auto ext = f.path().extension();
    if (ext != ".ogg" && ext != ".caf") continue;
    ++files;
    Mix_Chunk* c = Mix_LoadWAV(f.path().c_str());
    ASSERT_NE(c, nullptr) << f.path().filename() << ": " << Mix_GetError();
    EXPECT_GT(c->alen, 0u) << f.path().filename();
    Mix_FreeChunk(c);
  }
  EXPECT_GT(files, 400);  // about 232 sounds, each under two names
  Mix_CloseAudio();
  SDL_Quit();
}

}  // namespace
