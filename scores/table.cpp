// placeholder until the high-score file lands
