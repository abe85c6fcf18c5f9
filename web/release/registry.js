// The release pages as registry entries of the group "pages".
import * as versions from './versions/index.js';
import * as webServer from './web-server/index.js';

export const registryEntries = { pages: { versions, webServer } };
