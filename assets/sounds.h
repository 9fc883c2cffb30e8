#pragma once
#include <vector>

// Mono samples at the WAV writer's rate, in -1..1.
std::vector<double> SynthesiseExplosion();
std::vector<double> SynthesiseBombWhistle();
std::vector<double> SynthesiseButtonClick();
std::vector<double> SynthesiseStartJingle();
