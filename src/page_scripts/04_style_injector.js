// style injector
