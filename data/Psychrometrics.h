// The psychrometric relations of moist air as the ASHRAE Handbook of Fundamentals (chapter 1,
// "Psychrometrics") gives them, in SI units: temperatures in °C, pressures in Pa, humidity
// ratios in kg of water per kg of dry air.
#pragma once

namespace norvanta {

// The saturation pressure of water vapour at `t`: over ice below 0 °C, over liquid water from
// 0 °C (the Handbook's two correlations, Hyland and Wexler).
double SaturationPressure(double t);

// The humidity ratio of moist air of total pressure `p` whose water vapour has the partial
// pressure `pw`.
double HumidityRatio(double pw, double p);

// The thermodynamic wet bulb of moist air of dry bulb `t`, humidity ratio `w` and pressure `p`:
// the root of the Handbook's wet-bulb relation (over water from 0 °C, over ice below), found by
// bisection to 0.001 K between the lowest wet bulb there can be and `t`.
double WetBulbFromHumidityRatio(double t, double w, double p);

// The wet bulb of air of dry bulb `t` and dew point `td` (taken as `t` where it lies above it).
double WetBulb(double t, double td, double p);

// The pressure of the standard atmosphere at `elevation` metres: 101325·(1 − 2.25577e-5·Z)^5.2559.
double StandardPressure(double elevation);

} // namespace norvanta
