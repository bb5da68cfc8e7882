// Injected by the build into every page of the "titled" test app; no final semicolon on purpose.
window.keloInjectedRuns = (window.keloInjectedRuns || 0) + 1
