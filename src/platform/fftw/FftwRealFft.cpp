/*
 * Each object owns FFTW-allocated buffers and one plan made with FFTW_ESTIMATE. The global mutex
 * guards only plan creation and destruction; Magnitudes runs the plan unlocked.
 */
#include "platform/fftw/FftwRealFft.h"

#include <cmath>
#include <mutex>

#include <fftw3.h>

namespace {
std::mutex g_planMutex;
}

FftwRealFft::FftwRealFft(int size) : m_size(size) {
    m_in = fftwf_alloc_real(static_cast<size_t>(size));
    // A real transform of size n has n/2+1 complex bins: 1024 gives 513.
    fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1));
    m_out = out;
    std::lock_guard<std::mutex> lock(g_planMutex);
    m_plan = fftwf_plan_dft_r2c_1d(size, m_in, out, FFTW_ESTIMATE);
}

FftwRealFft::~FftwRealFft() {
    {
        std::lock_guard<std::mutex> lock(g_planMutex);
        if (m_plan) fftwf_destroy_plan(static_cast<fftwf_plan>(m_plan));
    }
    fftwf_free(m_in);
    fftwf_free(m_out);
}

void FftwRealFft::Magnitudes(float* out, float scale) {
    auto* c = static_cast<fftwf_complex*>(m_out);
    fftwf_execute(static_cast<fftwf_plan>(m_plan));
    // Bin size/2 is computed but not written, so out needs size/2 floats.
    for (int k = 0; k < m_size / 2; ++k) out[k] = std::sqrt(c[k][0] * c[k][0] + c[k][1] * c[k][1]) * scale;
}
