// Editor start-up. Until the editor pages exist it shows that the page loaded.
document.body.dataset.started = 'true';
