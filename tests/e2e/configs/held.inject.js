// Injected by the build into every page of the "held" test app: counts its runs and tells the server where.
window.keloInjectedRuns = (window.keloInjectedRuns || 0) + 1;
fetch("http://127.0.0.1:8741/injected?" + encodeURIComponent(location.href), {mode: "no-cors"})
