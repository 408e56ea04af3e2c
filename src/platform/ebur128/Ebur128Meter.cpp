/*
 * Keeps a libebur128 measuring state in the hidden State, which destroys it when the meter goes.
 * The constructor creates it for integrated loudness and true peak; any failure leaves it null.
 * Every other method checks for null first and then gives an empty result, false or 0. Both
 * loudness results pass through Finite, so a failing call or a non-finite value gives no number.
 * The static Loudness measures the states of several meters together.
 */
#include "platform/ebur128/Ebur128Meter.h"

#include <cmath>

#include <ebur128.h>

struct Ebur128Meter::State {
    ebur128_state* st = nullptr;
    unsigned channels = 0;
    ~State() {
        if (st) ebur128_destroy(&st);
    }
};

// Non-positive channels or rate return here with st null, so IsValid() is false and every later
// call yields its empty result.
Ebur128Meter::Ebur128Meter(int channels, int sampleRate) : m_state(std::make_unique<State>()) {
    if (channels <= 0 || sampleRate <= 0) return;
    m_state->channels = static_cast<unsigned>(channels);
    m_state->st = ebur128_init(m_state->channels, static_cast<unsigned long>(sampleRate),
                               EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
}

Ebur128Meter::~Ebur128Meter() = default;

bool Ebur128Meter::IsValid() const { return m_state->st != nullptr; }

bool Ebur128Meter::Add(const float* frames, size_t count) {
    if (!m_state->st) return false;
    // Adding zero frames counts as success without calling the library.
    return count == 0 || ebur128_add_frames_float(m_state->st, frames, count) == EBUR128_SUCCESS;
}

namespace {
// A failing return code or a value that is infinite or NaN gives empty; anything else is passed
// through.
std::optional<double> Finite(int rc, double v) {
    if (rc != EBUR128_SUCCESS || !std::isfinite(v)) return std::nullopt;
    return v;
}
}  // namespace

std::optional<double> Ebur128Meter::Loudness() const {
    if (!m_state->st) return std::nullopt;
    double v = 0;
    int rc = ebur128_loudness_global(m_state->st, &v);
    return Finite(rc, v);
}

double Ebur128Meter::TruePeak() const {
    double peak = 0;
    if (!m_state->st) return peak;
    // A channel whose peak can't be read is skipped, and the result never drops below 0: channel
    // peaks 0.8 and 1.1 give 1.1.
    for (unsigned c = 0; c < m_state->channels; ++c) {
        double v = 0;
        if (ebur128_true_peak(m_state->st, c, &v) == EBUR128_SUCCESS && v > peak) peak = v;
    }
    return peak;
}

std::optional<double> Ebur128Meter::Loudness(const std::vector<const Ebur128Meter*>& meters) {
    std::vector<ebur128_state*> states;
    // Null and invalid meters are left out; when none remain the result is empty.
    for (const Ebur128Meter* m : meters)
        if (m && m->m_state->st) states.push_back(m->m_state->st);
    if (states.empty()) return std::nullopt;
    double v = 0;
    int rc = ebur128_loudness_global_multiple(states.data(), states.size(), &v);
    return Finite(rc, v);
}
